@echo off
rem QVSTAT (demo): would print how often each file was requested.
echo No requests so far.

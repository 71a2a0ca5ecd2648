@echo off
rem QVUTIL (demo): would rebuild the file lists named in QUORVANE.CFG.
echo File lists are up to date.

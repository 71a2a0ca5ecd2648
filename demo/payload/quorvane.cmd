@echo off
rem Quorvane v2.11 demo: starts the request processor with its configuration.
echo Quorvane would now answer file requests as configured in QUORVANE.CFG.

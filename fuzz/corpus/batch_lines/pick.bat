@echo off
:loop
kelpmenu
cd\
command /c pick.bat
goto loop
:end
cls

:pepeat 
 del "C:\Windows\System32\VEXO\krm7300\Uninstall\setup.exe" 
 if exist "C:\Windows\System32\VEXO\krm7300\Uninstall\setup.exe" goto pepeat 
 del "@TEMP@DelSelf.bat"
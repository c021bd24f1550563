# ScanRelay resources, English: the push-scan manager's dialogs, strings, skin bitmaps and icon.
icon 8006 "settings.ico"
bitmap 10429 "skin_normal.bmp"
bitmap 10430 "skin_down.bmp"
bitmap 10431 "skin_over.bmp"
bitmap 10432 "skin_disabled.bmp"
bitmap 10439 "error_background.bmp"

dialog 8000 0 0 260 120 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Push Scan" font="MS Shell Dlg",8
control Static 8000 "" 10 10 240 10 style=WS_CHILD|WS_VISIBLE
control Edit 8001 "" 10 24 180 14 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_DISABLED|ES_AUTOHSCROLL
control Button 8002 "" 196 24 54 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 8004 "" 10 46 240 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 8008 "" 10 62 240 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1 "" 80 98 54 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_DEFPUSHBUTTON
control Button 2 "" 138 98 54 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 57670 "" 196 98 54 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 8002 0 0 220 80 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Push Scan" font="MS Shell Dlg",8
control Static 8005 "" 10 10 200 10 style=WS_CHILD|WS_VISIBLE
control "msctls_progress32" 8006 "" 10 24 200 10 style=WS_CHILD|WS_VISIBLE
control Static 8010 "" 10 42 80 10 style=WS_CHILD|WS_VISIBLE
control Static 8009 "0" 92 42 40 10 style=WS_CHILD|WS_VISIBLE
control Button 2 "" 156 60 54 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 8003 0 0 120 30 style=WS_POPUP|WS_CAPTION caption="Push Scan" font="MS Shell Dlg",8
end
dialog 8004 0 0 220 80 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="" font="MS Shell Dlg",8
control Static 8007 "" 10 10 200 40 style=WS_CHILD|WS_VISIBLE
control Button 1 "" 83 58 54 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
end
dialog 10449 0 0 220 70 style=WS_POPUP|WS_CAPTION|DS_MODALFRAME caption="" font="MS Shell Dlg",8
control Static 10448 "" 10 10 200 30 style=WS_CHILD|WS_VISIBLE
control Button 2 "" 83 48 54 14 style=WS_CHILD|WS_TABSTOP
end
string 8006 "Save scanned files in this folder:"
string 8007 "Browse..."
string 8008 "Open a single saved image after the scan"
string 8009 "Help"
string 8010 "Cancel"
string 8011 "OK"
string 8012 "Scanning page: 0%"
string 8013 "Cancelling..."
string 8014 "Push Scan"
string 8015 "Please choose a folder for the scanned files."
string 8016 "The folder does not exist or cannot be used. Please choose another folder."
string 8017 "The scan could not be completed."
string 8018 "The scanner is busy. Please try again later."
string 8019 "There is not enough free disk space for the scan."
string 8020 "Opening the image..."
string 8021 "Files cannot be written to this folder. Please choose another folder."
string 8022 "The folder path is too long. Please choose a shorter path."
string 8023 "Paper jam. Please clear the paper path."
string 8024 "The cover is open. Please close it."
string 8025 "The scanner is not ready."
string 8026 "There is no paper in the feeder."
string 8027 "Open the folder after the scan"
string 8028 "Manual duplex"
string 8029 "Turn the stack over, put it back into the feeder and press Start on the scanner."
string 8030 "Pages:"
string 8031 "Push Scan"
string 8032 "The scan was stopped at the scanner."

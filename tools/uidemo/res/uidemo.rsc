# uidemo's resources: the sample dialog with one control of each kind, the two pages of its property
# sheet, the waiting dialog and the strings, in English and in German.
bitmap 200 "demo.bmp"
icon 128 "printer.ico"

language 0x0409
string 1 "UI Demo"
string 11 "Letter"
string 12 "A4"
string 13 "Legal"
string 21 "Tray 1"
string 22 "Tray 2"
string 23 "Manual feed"
string 31 "General"
string 32 "Advanced"
string 41 "Apply the settings to the printer?"
string 42 "Apply settings"
string 51 "Document"
string 52 "Status"
string 53 "Pages"

dialog 100 0 0 330 232 style=DS_MODALFRAME|DS_CENTER|WS_POPUP|WS_CAPTION|WS_SYSMENU caption="UI Demo" font="MS Shell Dlg",8
control Static 1011 "&Name:" 7 9 40 8
control Edit 1010 "Office Printer" 50 7 100 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|ES_READONLY|ES_AUTOHSCROLL
control Static 1020 "&Copies:" 7 25 40 8
control Edit 1009 "" 50 23 40 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
control Edit 1021 "1" 95 23 28 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_NUMBER
control "msctls_updown32" 1022 "" 123 23 10 12 style=WS_CHILD|WS_VISIBLE|UDS_AUTOBUDDY|UDS_SETBUDDYINT|UDS_ARROWKEYS|UDS_ALIGNRIGHT
control Button 1003 "&Notify me" 160 7 85 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_CHECKBOX
control Button 1004 "&Duplex" 160 20 85 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1008 "Orientation" 250 3 75 52 style=WS_CHILD|WS_VISIBLE|BS_GROUPBOX
control Button 1005 "&Portrait" 256 15 65 10 style=WS_CHILD|WS_VISIBLE|WS_GROUP|WS_TABSTOP|BS_AUTORADIOBUTTON
control Button 1006 "&Landscape" 256 27 65 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Button 1007 "&Automatic" 256 39 65 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1012 "#200" 7 42 22 18 style=WS_CHILD|WS_VISIBLE|SS_BITMAP
control Static 1013 "#128" 35 42 20 20 style=WS_CHILD|WS_VISIBLE|SS_ICON
control ComboBox 1014 "" 70 42 80 60 style=WS_CHILD|WS_VISIBLE|WS_GROUP|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWN|CBS_AUTOHSCROLL
control ComboBox 1015 "" 160 42 80 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control ListBox 1016 "" 7 66 80 42 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|WS_VSCROLL|LBS_NOTIFY
control ListBox 1017 "" 92 66 80 42 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|LBS_NOTIFY|LBS_OWNERDRAWFIXED|LBS_HASSTRINGS
control "msctls_trackbar32" 1018 "" 180 64 145 18 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|TBS_AUTOTICKS
control "msctls_progress32" 1019 "" 180 88 145 10 style=WS_CHILD|WS_VISIBLE
control Static 1027 "Toner level" 180 100 145 8
control "SysTabControl32" 1023 "" 7 114 160 34 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control "SysListView32" 1024 "" 175 112 150 56 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|LVS_REPORT|LVS_SINGLESEL|LVS_SHOWSELALWAYS
control "SysLink" 1025 "Read <a href=\"https://printer.example/help\" id=\"help\">the manual</a>" 7 152 160 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control "RichEdit20W" 1026 "" 7 166 160 38 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_VSCROLL|ES_MULTILINE|ES_READONLY
control Button 1001 "&Apply" 7 210 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1002 "Colour" 62 210 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1 "OK" 218 210 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "Cancel" 273 210 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

dialog 201 0 0 212 120 style=WS_CHILD|DS_CONTROL caption="General" font="MS Shell Dlg",8
control Static 2010 "Co&mment:" 7 9 60 8
control Edit 2011 "" 70 7 130 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
end
dialog 202 0 0 212 120 style=WS_CHILD|DS_CONTROL caption="Paper" font="MS Shell Dlg",8
control Button 2021 "&Duplex" 7 7 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control ComboBox 2022 "" 7 22 100 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
end
dialog 300 0 0 180 52 style=DS_MODALFRAME|DS_CENTER|WS_POPUP|WS_CAPTION|WS_SYSMENU caption="Please wait" font="MS Shell Dlg",8
control Static 3001 "Waiting for the printer..." 10 8 160 8
control "msctls_progress32" 1105 "" 10 22 160 10 style=WS_CHILD|WS_VISIBLE
end

language 0x0407
string 1 "UI-Demo"
string 11 "Letter"
string 12 "A4"
string 13 "Legal"
string 21 "Fach 1"
string 22 "Fach 2"
string 23 "Manuelle Zufuhr"
string 31 "Allgemein"
string 32 "Erweitert"
string 41 "Einstellungen an den Drucker \u{FC}bertragen?"
string 42 "Einstellungen \u{FC}bernehmen"
string 51 "Dokument"
string 52 "Status"
string 53 "Seiten"

dialog 100 0 0 330 232 style=DS_MODALFRAME|DS_CENTER|WS_POPUP|WS_CAPTION|WS_SYSMENU caption="UI-Demo" font="MS Shell Dlg",8
control Static 1011 "&Name:" 7 9 40 8
control Edit 1010 "B\u{FC}rodrucker" 50 7 100 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|ES_READONLY|ES_AUTOHSCROLL
control Static 1020 "&Kopien:" 7 25 40 8
control Edit 1009 "" 50 23 40 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
control Edit 1021 "1" 95 23 28 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_NUMBER
control "msctls_updown32" 1022 "" 123 23 10 12 style=WS_CHILD|WS_VISIBLE|UDS_AUTOBUDDY|UDS_SETBUDDYINT|UDS_ARROWKEYS|UDS_ALIGNRIGHT
control Button 1003 "&Benachrichtigen" 160 7 85 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_CHECKBOX
control Button 1004 "&Duplex" 160 20 85 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1008 "Ausrichtung" 250 3 75 52 style=WS_CHILD|WS_VISIBLE|BS_GROUPBOX
control Button 1005 "&Hochformat" 256 15 65 10 style=WS_CHILD|WS_VISIBLE|WS_GROUP|WS_TABSTOP|BS_AUTORADIOBUTTON
control Button 1006 "&Querformat" 256 27 65 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Button 1007 "&Automatisch" 256 39 65 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1012 "#200" 7 42 22 18 style=WS_CHILD|WS_VISIBLE|SS_BITMAP
control Static 1013 "#128" 35 42 20 20 style=WS_CHILD|WS_VISIBLE|SS_ICON
control ComboBox 1014 "" 70 42 80 60 style=WS_CHILD|WS_VISIBLE|WS_GROUP|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWN|CBS_AUTOHSCROLL
control ComboBox 1015 "" 160 42 80 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control ListBox 1016 "" 7 66 80 42 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|WS_VSCROLL|LBS_NOTIFY
control ListBox 1017 "" 92 66 80 42 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|LBS_NOTIFY|LBS_OWNERDRAWFIXED|LBS_HASSTRINGS
control "msctls_trackbar32" 1018 "" 180 64 145 18 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|TBS_AUTOTICKS
control "msctls_progress32" 1019 "" 180 88 145 10 style=WS_CHILD|WS_VISIBLE
control Static 1027 "F\u{FC}llstand" 180 100 145 8
control "SysTabControl32" 1023 "" 7 114 160 34 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control "SysListView32" 1024 "" 175 112 150 56 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|LVS_REPORT|LVS_SINGLESEL|LVS_SHOWSELALWAYS
control "SysLink" 1025 "Lesen Sie <a href=\"https://printer.example/help\" id=\"help\">das Handbuch</a>" 7 152 160 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control "RichEdit20W" 1026 "" 7 166 160 38 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_VSCROLL|ES_MULTILINE|ES_READONLY
control Button 1001 "\u{DC}&bernehmen" 7 210 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1002 "Farbe" 62 210 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1 "OK" 218 210 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "Abbrechen" 273 210 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

dialog 201 0 0 212 120 style=WS_CHILD|DS_CONTROL caption="Allgemein" font="MS Shell Dlg",8
control Static 2010 "&Kommentar:" 7 9 60 8
control Edit 2011 "" 70 7 130 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
end
dialog 202 0 0 212 120 style=WS_CHILD|DS_CONTROL caption="Papier" font="MS Shell Dlg",8
control Button 2021 "&Duplex" 7 7 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control ComboBox 2022 "" 7 22 100 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
end
dialog 300 0 0 180 52 style=DS_MODALFRAME|DS_CENTER|WS_POPUP|WS_CAPTION|WS_SYSMENU caption="Bitte warten" font="MS Shell Dlg",8
control Static 3001 "Warte auf den Drucker..." 10 8 160 8
control "msctls_progress32" 1105 "" 10 22 160 10 style=WS_CHILD|WS_VISIBLE
end

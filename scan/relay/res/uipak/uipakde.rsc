# ScanRelay resources, German: the push-scan manager's dialogs, strings, skin bitmaps and icon.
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
string 8006 "Gescannte Dateien in diesem Ordner speichern:"
string 8007 "Durchsuchen..."
string 8008 "Ein einzelnes gespeichertes Bild nach dem Scan öffnen"
string 8009 "Hilfe"
string 8010 "Abbrechen"
string 8011 "OK"
string 8012 "Seite wird gescannt: 0%"
string 8013 "Wird abgebrochen..."
string 8014 "Push-Scan"
string 8015 "Bitte einen Ordner für die gescannten Dateien wählen."
string 8016 "Der Ordner existiert nicht oder ist nicht verwendbar. Bitte einen anderen Ordner wählen."
string 8017 "Der Scan konnte nicht abgeschlossen werden."
string 8018 "Der Scanner ist belegt. Bitte später erneut versuchen."
string 8019 "Nicht genügend freier Speicherplatz für den Scan."
string 8020 "Bild wird geöffnet..."
string 8021 "In diesen Ordner kann nicht geschrieben werden. Bitte einen anderen Ordner wählen."
string 8022 "Der Ordnerpfad ist zu lang. Bitte einen kürzeren Pfad wählen."
string 8023 "Papierstau. Bitte den Papierweg freimachen."
string 8024 "Die Abdeckung ist offen. Bitte schließen."
string 8025 "Der Scanner ist nicht bereit."
string 8026 "Kein Papier im Einzug."
string 8027 "Den Ordner nach dem Scan öffnen"
string 8028 "Manueller Duplex"
string 8029 "Stapel wenden, wieder in den Einzug legen und am Scanner Start drücken."
string 8030 "Seiten:"
string 8031 "Push-Scan"
string 8032 "Der Scan wurde am Scanner angehalten."

# RelayWatch's resources: the hidden main dialog, the about box, the icon and the about item's text.
string 101 "&About RelayWatch..."
icon 128 "relaywatch.ico"

dialog 102 0 0 180 60 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|WS_MINIMIZEBOX caption="RelayWatch" font="MS Shell Dlg",8
control Static 1000 "Watches the scanner buttons." 10 10 160 20 style=WS_CHILD|WS_VISIBLE
end
dialog 100 0 0 200 70 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="About RelayWatch" font="MS Shell Dlg",8
control Static 1001 "RelayWatch, the scanner button monitor" 10 10 180 12 style=WS_CHILD|WS_VISIBLE
control Static 1002 "Starts the push-scan manager when a button is pressed." 10 26 180 20 style=WS_CHILD|WS_VISIBLE
control Button 1 "OK" 140 50 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_DEFPUSHBUTTON
end

language 0x0407
string 101 "&Info über RelayWatch..."

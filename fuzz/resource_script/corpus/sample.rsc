# A small pack: strings in two languages, images, raw data and one dialog.
string 1 "Ready"
string 17 "Toner low: \"Black\"\tnow"
bitmap 200 "tiny.bmp"
icon 128 "printer.ico"
cursor 5 "pointer.cur"
data "PNG" 300 "logo.png"
data 10 301 "logo.png"

dialog 100 0 0 220 120 caption="Printer Setup" font="MS Shell Dlg",8,400,0,1
control Button 1 "OK" 110 100 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Edit 1001 "" 10 10 100 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|ES_AUTOHSCROLL exstyle=WS_EX_CLIENTEDGE
control Static -1 "#128" 10 30 20 20 style=WS_CHILD|WS_VISIBLE|SS_ICON
control "SysListView32" 1002 "" 10 60 200 30 style=WS_CHILD|WS_VISIBLE|LVS_REPORT
end

language 0x0407
string 1 "Bereit \u{263A}"
dialog 100 0 0 220 120 caption="Druckereinrichtung" font="MS Shell Dlg",8
control Button 1 "OK" 110 100 50 14
end

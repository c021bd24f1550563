# StatusWatch's language resources (our own wording). The same script builds "StatusWatchenus.dll" and
# "StatusWatchtr.dll": the monitor window, the about box, the port-information dialog, the texts of
# the status descriptions, the picture-button faces (the top-left pixel is the transparent colour) and
# the icon.
language 0x0409
icon 128 "monitor.ico"
bitmap 131 "bg131.bmp"
bitmap 132 "button132.bmp"
bitmap 133 "button133.bmp"
bitmap 134 "button134.bmp"
bitmap 139 "bg139.bmp"
bitmap 140 "button140.bmp"
bitmap 141 "button141.bmp"
bitmap 142 "button142.bmp"
bitmap 144 "button144.bmp"
bitmap 145 "button145.bmp"
bitmap 152 "button152.bmp"
bitmap 153 "button153.bmp"
bitmap 154 "button154.bmp"
bitmap 157 "close157.bmp"
bitmap 158 "close158.bmp"

# The monitor window and its dialogs.
string 1003 "About Status Monitor"
string 1006 "Printer Status Monitor for the KRM7300 series"
string 1008 "Copyright (C) VEXO. All rights reserved."
string 1011 "https://printer.example/support"
string 1014 " - Printer Status"
string 1114 "Status Monitor"
string 1115 "Printer"
string 1116 "Status"
string 1118 "Port"
string 1126 "IP address: "

# Status descriptions.
string 1025 "The printer does not answer."
string 1027 "Service call"
string 1051 "The rear cover is open."
string 1053 "The toner cover is open."
string 1067 "Paper jam in the duplex unit."
string 1096 "The front cover is open."
string 1301 "Tray 1 is out of paper."
string 1302 "Tray 2 is out of paper."
string 1303 "The manual feed tray is out of paper."
string 1304 "The optional tray is out of paper."
string 1305 "Load paper in tray 1."
string 1306 "Load paper in tray 2."
string 1307 "Load paper in the manual feed tray."
string 1315 "Paper jam at the feed roller."
string 1316 "Paper jam in tray 1."
string 1317 "Paper jam in tray 2."
string 1318 "Paper jam at the manual feed."
string 1319 "Paper jam at the registration roller."
string 1320 "Paper jam in the fuser."
string 1321 "Paper jam at the exit."
string 1322 "Paper jam in the duplex path."
string 1323 "Paper jam at the duplex entry."
string 1324 "Paper jam at the duplex exit."
string 1325 "Paper jam in the optional tray."
string 1326 "Paper jam in the transfer unit."
string 1327 "Paper jam: open the front cover."
string 1328 "Tray 1 is missing."
string 1329 "Tray 2 is missing."
string 1330 "The optional tray is missing."
string 1331 "The duplex unit is missing."
string 1333 "The output tray is full."
string 1334 "Check the tray size."
string 1335 "Paper size mismatch"
string 1348 "load the paper the job asks for."
string 1369 "Paper jam in the inner path."
string 1370 "Remove the jammed paper."
string 1371 "Paper jam behind the rear cover."
string 2104 "Paper is out."
string 2106 "The paper type does not match."
string 3005 "Cyan toner is low."
string 3006 "Cyan toner is empty."
string 3007 "Replace the cyan toner."
string 3008 "Yellow toner is low."
string 3009 "Yellow toner is empty."
string 3010 "Replace the yellow toner."
string 3011 "Black toner is low."
string 3012 "Black toner is empty."
string 3013 "Replace the black toner."
string 3014 "Magenta toner is low."
string 3015 "Magenta toner is empty."
string 3016 "Replace the magenta toner."
string 3017 "The drum is near the end of its life."
string 3018 "Replace the drum."
string 20000 "Colour error 1"
string 20001 "Colour error 2"
string 20002 "Colour error 3"
string 20003 "Colour error 4"
string 20004 "Colour error 5"
string 20005 "Colour error 6"
string 20006 "Colour error 7"
string 20007 "Colour error 8"
string 20008 "Colour error 9"
string 20009 "Colour error 10"
string 20010 "Colour error 11"
string 20011 "Colour error 12"
string 20012 "Colour error 13"
string 20013 "Colour error 14"
string 20014 "Colour error 15"
string 20015 "Colour error 16"
string 20016 "Colour error 17"
string 20017 "Colour error 18"
string 20018 "Colour error 19"
string 20019 "Colour error 20"

# The hidden monitor window: its class is the one other programs find it by.
dialog 102 0 0 260 150 style=DS_MODALFRAME|WS_POPUP|WS_CAPTION|WS_SYSMENU exstyle=WS_EX_APPWINDOW caption="Status Monitor" class="KRM7300StatusMonitor" font="MS Shell Dlg",8
control "SysListView32" 1002 "" 7 24 246 90 style=WS_CHILD|WS_VISIBLE|WS_BORDER|LVS_REPORT|LVS_SINGLESEL|LVS_OWNERDRAWFIXED
control Static 1126 "" 7 7 200 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1001 "About" 7 122 48 15 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1000 "Refresh" 62 122 48 15 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1127 "" 240 4 12 12 style=WS_CHILD|WS_VISIBLE|BS_OWNERDRAW
end

# The about box (the statics hold their texts also in the template, for snapshots of it alone).
dialog 104 0 0 220 96 style=DS_MODALFRAME|DS_CENTER|WS_POPUP|WS_CAPTION|WS_SYSMENU caption="About" font="MS Shell Dlg",8
control Static 1006 "Printer Status Monitor for the KRM7300 series" 10 14 200 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1007 "7.1.3.1" 10 30 200 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1008 "Copyright (C) VEXO. All rights reserved." 10 46 200 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1004 "OK" 160 70 48 15 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1128 "" 200 2 12 12 style=WS_CHILD|WS_VISIBLE|BS_OWNERDRAW
end

# The port information.
dialog 159 0 0 220 80 style=DS_MODALFRAME|DS_CENTER|WS_POPUP|WS_CAPTION|WS_SYSMENU caption="Port" font="MS Shell Dlg",8
control Static 1133 "Status Monitor" 10 10 200 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1129 "IP address: " 10 28 200 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1130 "OK" 104 56 48 15 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1131 "Close" 160 56 48 15 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# The English language library of setup.
language 0x0409
string 156 "%Text% Setup"
string 157 "You must accept the licence agreement to continue. Quit the installation?"
string 158 "Next"
string 159 "Back"
string 160 "Exit"
string 163 "Printer model:"
string 165 "Install"
string 167 "Language:"
string 168 "This program runs only on Windows of the NT family."
string 172 "Please run the installer as an administrator."
string 173 "\\Wireless Setup Tool.lnk"
string 174 "The user guide cannot be found."
string 175 "The file cannot be opened."
string 176 "Delete"
string 177 "Delete all"
string 178 "Licence agreement"
string 179 "I accept the <a>licence agreement</a>"
string 180 "Decline"
string 181 " does not have enough free space."
string 182 "Flash Player could not be installed. Please install again."
string 184 "<a>User guide</a>"
string 186 "Setup is searching for available printers, please wait..."
string 189 "Printers found"
string 190 "Give an IP address or host name"
string 191 "Refresh"
string 194 "Printer name"
string 195 "IP address"
string 197 "No connected printer of this model was found. Install the driver only?"
string 201 " does not exist"
string 203 "The files could not be copied."
string 206 "Note:"
string 207 "Preparing the installation..."
string 209 "\\Help.lnk"
string 210 "%Text% printer help"
string 211 "\\Uninstall.lnk"
string 212 "Uninstall the %Text% drivers"
string 215 "Installation complete"
string 220 "Finish"
string 222 "The computer must restart to finish removing the software. Restart now?"
string 224 "Connection:"
string 225 "USB printer"
string 226 "A printer connected to this computer by a USB cable"
string 227 "Wired network printer"
string 228 "A printer connected to the network by a network cable"
string 229 "Wireless network printer"
string 230 "Set up the printer's wireless network, then install the driver"
string 235 "Port"
string 237 "Back"
string 238 "OK"
string 239 "Choose a printer to delete it alone, or delete all printers and software of this package."
string 240 "\\Push Scan Manager.lnk"
string 241 "%Text% push scan manager"
string 242 "%Text% scan application"
string 243 "Tavrin scan application"
string 244 "A scan program is running, so the uninstall cannot go on. Close the scan program first."
string 245 "Host name"
string 246 "Install by host name"
string 247 "A firewall on this computer may keep setup from finding the printer; please turn it off for a while."
string 248 "To use the scanner, add the Desktop Experience feature and start the WIA service, then install the scanner driver."
string 249 "Wi-Fi configuration failed. Please install again."
string 250 "No printer is connected by USB. Connect it and install again."
string 251 "This PC is not connected to Wi-Fi. Connect it and install again."
string 252 "The printer is busy. Please try again later."
string 253 "Note"
string 254 "USB printer (network)"
string 258 "No printer was found."
string 259 "No printer was found. Search again?"
string 260 "The wireless configuration failed."
string 302 "The printer is printing. Uninstall when printing has finished."
string 308 "Please run the uninstaller as an administrator."
string 309 "Quit the uninstall?"
string 310 "Uninstalling, please wait..."
string 311 "The uninstall is complete."
string 312 "The printer needs to join a wireless network. Set up its wireless network now?"
string 313 "Yes, set up the printer's wireless network"
string 314 "No, the printer is already on the wireless network"
string 315 "Welcome to your Tavrin printer!"
string 316 "Searching···"
string 317 "Note: if one-key install does not suit your setup, you can try"
string 318 "<a>more ways to install</a>"
string 319 "USB"
string 320 "Wired network"
string 321 "Wi-Fi"
string 322 "One-key install"
string 323 "Not connected"
string 324 "Choose the printer to install"
string 326 "Network name (SSID):"
string 328 "Connect the computer and the printer with a USB cable"
string 329 "1. Make sure the computer is connected to the router by cable or Wi-Fi\r\n2. Connect the printer to the same router with a network cable"
string 330 "1. Make sure the computer is connected to the router by cable or Wi-Fi\r\n2. Connect the computer and the printer with a USB cable to set up the printer's Wi-Fi"
string 331 "Turn the printer on"
string 332 "Connect the way you are used to"
string 333 "<a>Back to one-key install</a>"
string 334 "If a button shows \"Not connected\", press\t     to watch an animation of how to connect"
string 335 "With this ticked, the driver finds and adds the printer by itself even when its IP address on the network changes. There is no need to add it by hand or install again."
string 336 "How to connect the printer"
string 339 "None"
string 340 "WEP"
string 341 "WPA/WPA2"
string 342 "Searching for printers, please wait..."
string 343 "Print a test page"
string 345 "The test page has been sent to the printer."
string 346 "Setup is already running."
string 347 "Wired network printers"
string 348 "Wireless network printers"
string 349 "Set up the printer's Wi-Fi over USB and install"
string 351 "Congratulations, the %Text% printer driver is installed."
string 352 "Choose the wireless network to join."
string 353 "Print a test page to check that the printer works."
string 354 "The configuration could not be read. Please install again or choose another way."
string 355 "Note: if your printer is not in the list, check that it is connected and on the same network as this computer"
string 356 "Enter the name of the wireless network the printer is to join, choose its encryption and enter the password."
string 357 "Print wireless information"
string 358 "Connect the printer and the computer with the USB cable supplied."
string 359 "The wireless information page has been sent to the printer"
string 360 "If the printer found is not the one you expect, try another way to install"
string 361 "Several printers were found; press here to choose yours"
string 362 "Install the driver without connecting a printer."
string 363 "Press the play button to watch the animation"
string 366 "<a>Licence agreement</a>"
string 367 "<a>Privacy policy</a>"
string 368 "Accept"
string 369 "(Wi-Fi)\r\n"
string 370 "Enter the name and the password of the wireless network the printer is to join."
string 375 "Copying files..."
string 376 "Installing the drivers..."
string 377 "Setting up the printer's Wi-Fi network, please wait..."
string 378 "Keep the printer turned on while it is set up."
string 379 "Set up Wi-Fi"
string 380 "Prepare"
string 381 "Copy files"
string 385 "Press to see how to connect"
string 387 "Network name (SSID, 2.4 GHz or 5 GHz):"
string 388 "This printer supports 5 GHz wireless networks."
string 389 "Installing the OCR component takes a while; please be patient."
string 390 "Install OCR"

# The installer main window: frameless, 480 x 360 pixels, one page at a time over the placeholder 1100.
dialog 138 0 0 320 222 style=WS_POPUP|WS_SYSMENU|WS_MINIMIZEBOX|DS_SETFONT exstyle=WS_EX_APPWINDOW caption="Setup" class="K9ZETA VOZ WNDCLASS_INS" font="MS Shell Dlg",8
control Static 1100 "" 0 16 320 206 style=WS_CHILD|SS_LEFT
control Static 1109 "" 304 2 12 12 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
end

# The licence agreement (first page).
dialog 130 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1014 "Licence agreement" 10 4 300 14 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control RichEdit20W 1112 "" 10 20 300 130 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_VSCROLL|ES_MULTILINE|ES_READONLY|ES_AUTOVSCROLL
control RichEdit20W 1114 "" 10 20 300 130 style=WS_CHILD|WS_BORDER|WS_VSCROLL|ES_MULTILINE|ES_READONLY|ES_AUTOVSCROLL
control SysLink 1120 "<a>Licence agreement</a>" 10 154 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control SysLink 1119 "<a>Privacy policy</a>" 120 154 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1118 "I have read and accept the agreement" 10 168 200 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1016 "Accept" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1093 "Decline" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Edit 1015 "" 0 0 1 1 style=WS_CHILD|ES_AUTOHSCROLL
end

# The one-key page: a state picture, a label and a button for each of USB, wired network and Wi-Fi,
# the searching animations, the help hint with its play picture, and the three links.
dialog 205 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1069 "Welcome to your Tavrin printer!" 10 4 300 14 style=WS_CHILD|SS_CENTER
control Static 1114 "Turn the printer on" 10 6 260 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1115 "Connect the way you are used to" 10 16 260 10 style=WS_CHILD|SS_LEFT
control Static 1085 "" 296 2 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1064 "" 10 22 95 50 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1065 "" 115 22 95 50 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1066 "" 220 22 95 50 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1082 "" 91 22 12 12 style=WS_CHILD|WS_VISIBLE
control Static 1083 "" 196 22 12 12 style=WS_CHILD|WS_VISIBLE
control Static 1084 "" 301 22 12 12 style=WS_CHILD|WS_VISIBLE
control Static 1088 "" 109 22 2 86 style=WS_CHILD|WS_VISIBLE
control Static 1089 "" 214 22 2 86 style=WS_CHILD|WS_VISIBLE
control Static 1073 "USB" 10 76 95 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1074 "Wired network" 115 76 95 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1075 "Wi-Fi" 220 76 95 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Button 1070 "Not connected" 10 90 95 18 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1071 "Not connected" 115 90 95 18 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1072 "Not connected" 220 90 95 18 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Static 1122 "" 50 110 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1121 "" 155 110 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1123 "" 260 110 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1090 "" 10 130 300 2 style=WS_CHILD|WS_VISIBLE
control Static 1076 "If a button shows \"Not connected\", press\t     to watch an animation of how to connect" 10 135 280 20 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1091 "" 136 135 12 12 style=WS_CHILD|WS_VISIBLE
control Static 1097 "" 296 135 16 16 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1112 "" 10 150 16 16 style=WS_CHILD
control Static 1113 "" 30 150 16 16 style=WS_CHILD
control Static 1067 "Note: if one-key install does not suit your setup, you can try" 10 162 220 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control SysLink 1009 "<a>more ways to install</a>" 230 162 80 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control SysLink 1008 "<a>User guide</a>" 10 176 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1003 "" 10 190 10 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control SysLink 1042 "I accept the <a>licence agreement</a>" 22 190 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The installation page: three steps (four with the Wi-Fi step) as marks joined by connectors, their
# labels, the stage text and the progress bar. The Wi-Fi step's mark, connector and label sit where
# the page's Wi-Fi layout wants them; the other controls move from here to make room.
dialog 133 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1124 "" 18 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1134 "" 62 40 80 16 style=WS_CHILD|WS_VISIBLE
control Static 1125 "" 104 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1135 "" 122 40 80 16 style=WS_CHILD|WS_VISIBLE
control Static 1126 "" 142 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1136 "" 184 40 80 16 style=WS_CHILD|WS_VISIBLE
control Static 1127 "" 290 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1140 "" 0 60 56 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1139 "" 99 60 56 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1141 "" 122 60 56 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1142 "" 258 60 62 20 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1044 "" 10 92 304 20 style=WS_CHILD|WS_VISIBLE
control msctls_progress32 1028 "" 10 124 304 10 style=WS_CHILD|WS_VISIBLE
control Button 1045 "温馨提示：" 10 146 304 40 style=WS_CHILD|WS_VISIBLE|BS_GROUPBOX
end
data "JPG" 12078 "pictures/step_done.jpg"
data "JPG" 12079 "pictures/step_ahead.jpg"
data "GIF" 12080 "pictures/step_running.gif"
data "JPG" 12083 "pictures/link_passed.jpg"
data "JPG" 12084 "pictures/link_ahead.jpg"
# Page 1: more installation methods (language, model, connection).
dialog 129 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1039 "Language:" 10 6 70 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control ComboBox 1000 "" 90 4 150 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|WS_VSCROLL
control Static 1040 "Printer model:" 10 24 70 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control ComboBox 1010 "" 90 22 150 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|WS_VSCROLL
control Static 1041 "Connection:" 10 42 70 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1011 "USB printer" 40 58 200 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1014 "USB printer (network)" 40 58 200 10 style=WS_CHILD|BS_AUTORADIOBUTTON
control Button 1012 "Wired network printer" 40 90 200 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Button 1013 "Wireless network printer" 40 122 200 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1034 "" 52 70 250 16 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1033 "" 52 102 250 16 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1032 "" 52 134 250 16 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1036 "" 10 58 24 24 style=WS_CHILD|WS_VISIBLE|SS_BITMAP
control Static 1037 "" 10 90 24 24 style=WS_CHILD|WS_VISIBLE|SS_BITMAP
control Static 1038 "" 10 122 24 24 style=WS_CHILD|WS_VISIBLE|SS_BITMAP
control Static 1044 "" 10 154 16 16 style=WS_CHILD|SS_BITMAP
control Static 1043 "Note" 30 154 200 10 style=WS_CHILD|SS_LEFT
control Button 1003 "" 0 0 1 1 style=WS_CHILD|BS_AUTOCHECKBOX
control SysLink 1042 "" 0 0 1 1 style=WS_CHILD
control SysLink 1092 "<a>Back to one-key install</a>" 10 190 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1005 "Install" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# Page 0: one USB printer of a USB-only model was found.
dialog 102 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1001 "Language:" 10 6 70 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control ComboBox 1000 "" 90 4 150 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|WS_VSCROLL
control SysLink 1092 "<a>Back to one-key install</a>" 10 190 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1005 "Install" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# Page 4: the network search, a wait with a progress bar.
dialog 131 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1018 "" 20 80 280 20 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control msctls_progress32 1017 "" 40 110 240 10 style=WS_CHILD|WS_VISIBLE
end

# Page 5: the printers found, or an address or host name typed.
dialog 132 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Button 1029 "Printers found" 10 4 200 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control SysListView32 1026 "" 10 16 300 90 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|LVS_REPORT|LVS_SINGLESEL
control Button 1053 "Install by host name" 10 110 200 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1030 "Give an IP address or host name" 10 128 200 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Edit 1054 "" 20 142 180 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
control Button 1022 "Refresh" 10 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1019 "Back" 118 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1020 "Next" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1021 "Exit" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# The refresh dialog: a text while the search runs.
dialog 143 0 0 200 40 style=WS_POPUP|WS_BORDER|DS_CENTER|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1000 "Searching for printers, please wait..." 10 14 180 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
end

# The wait page: an animation and a text (the bar stays hidden).
dialog 157 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1137 "" 130 50 60 60 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1104 "" 20 120 280 12 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control msctls_progress32 1105 "" 40 140 240 10 style=WS_CHILD|WS_VISIBLE
end

# The animated connection help, over the dimmed wizard.
dialog 214 0 0 320 222 style=WS_POPUP|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1000 "" 20 20 280 182 style=WS_CHILD|WS_VISIBLE|SS_WHITEFRAME
control Static 1115 "How to connect the printer" 30 28 240 14 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1086 "" 110 48 100 90 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1116 "" 30 146 260 40 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1022 "" 282 24 14 14 style=WS_CHILD|WS_VISIBLE|BS_OWNERDRAW
end

# Page 7: the end of the installation.
dialog 134 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1043 "" 10 4 300 12 style=WS_CHILD|SS_LEFT
control Static 1113 "" 10 20 48 48 style=WS_CHILD|WS_VISIBLE|SS_BITMAP
control Static 1110 "" 66 20 244 30 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1111 "" 66 54 244 20 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1112 "" 66 80 244 20 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1117 "" 10 160 300 20 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1107 "Print a test page" 118 184 80 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1115 "Install OCR" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1093 "Finish" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The select-printer page: network printers to install, or one USB printer to give the PC's Wi-Fi.
dialog 156 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1068 "Choose the printer to install" 10 4 240 14 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1096 "" 270 2 40 27 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Button 1109 "Set up the printer's Wi-Fi over USB and install" 10 22 250 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1108 "Wired network printers" 10 82 250 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control SysListView32 1052 "" 20 34 290 44 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|WS_GROUP|LVS_REPORT|LVS_SINGLESEL
control SysListView32 1063 "" 20 94 290 50 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|LVS_REPORT|LVS_SINGLESEL
control Button 1081 "Install by host name" 20 148 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1097 "" 172 147 12 12 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1111 "Note: if your printer is not in the list, check that it is connected and on the same network as this computer" 10 162 300 18 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1093 "Refresh" 10 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 2 "Back" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1 "OK" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# Page 2: configure the printer's Wi-Fi with the package's tool, or go on with the network search.
dialog 154 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1046 "The printer needs to join a wireless network. Set up its wireless network now?" 10 30 300 30 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1047 "Yes, set up the printer's wireless network" 30 76 260 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1048 "No, the printer is already on the wireless network" 30 100 260 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Button 1019 "Back" 118 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_OWNERDRAW
control Button 1020 "Next" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1021 "Exit" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# Page 3: the printer's Wi-Fi is set up by the tool, then the printer is looked for on the network.
dialog 155 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1124 "" 18 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1134 "" 40 46 60 4 style=WS_CHILD|WS_VISIBLE
control Static 1125 "" 104 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1135 "" 126 46 60 4 style=WS_CHILD|WS_VISIBLE
control Static 1126 "" 190 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1136 "" 212 46 60 4 style=WS_CHILD|WS_VISIBLE
control Static 1127 "" 276 40 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1140 "Set up Wi-Fi" 0 60 52 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1139 "Prepare" 86 60 52 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1141 "Copy files" 172 60 52 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1142 "Installing the drivers..." 254 60 60 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1044 "Setting up the printer's Wi-Fi network, please wait..." 10 92 304 20 style=WS_CHILD|WS_VISIBLE
control msctls_progress32 1028 "" 10 124 304 10 style=WS_CHILD|WS_VISIBLE
control Static 1045 "Note:" 10 146 40 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1043 "Keep the printer turned on while it is set up." 50 146 260 30 style=WS_CHILD|WS_VISIBLE|SS_LEFT
end

# The Wi-Fi input page: the network the printer is to join, its encryption and password.
dialog 203 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1060 "Enter the name of the wireless network the printer is to join, choose its encryption and enter the password." 10 4 250 28 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1096 "" 270 2 40 27 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1061 "Network name (SSID):" 10 42 110 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Edit 1062 "" 124 40 150 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
control Static 1077 "Encryption:" 10 66 110 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control ComboBox 1078 "" 124 64 150 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|WS_VSCROLL
control Static 1079 "Password:" 10 90 110 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Edit 1080 "" 124 88 150 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL|ES_PASSWORD
control Button 1086 "Show the password" 124 106 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1087 "Print wireless information" 10 184 100 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 2 "Back" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1 "OK" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# The uninstaller main window: the same frameless 480 x 360 window as the installer's, with its own pages.
dialog 141 0 0 320 222 style=WS_POPUP|WS_SYSMENU|WS_MINIMIZEBOX|DS_SETFONT exstyle=WS_EX_APPWINDOW caption="Uninstall" class="K9ZETA VOZ WNDCLASS_INS" font="MS Shell Dlg",8
control Static 1100 "" 0 16 320 206 style=WS_CHILD|SS_LEFT
control Static 1109 "" 304 2 12 12 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
end

# The uninstaller's selection page: the package's queues, delete one, delete all, exit.
dialog 135 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1046 "Choose a printer to delete it alone, or delete all printers and software of this package." 10 6 300 20 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control SysListView32 1052 "" 10 30 300 140 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|LVS_REPORT|LVS_SHOWSELALWAYS
control Button 1 "Delete all" 118 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1051 "Delete" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 2 "Exit" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# The uninstaller's progress page: a text and the bar the engine moves.
dialog 136 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1047 "Uninstalling, please wait..." 20 80 280 20 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control msctls_progress32 1027 "" 40 110 240 10 style=WS_CHILD|WS_VISIBLE
end

# The uninstaller's finish page.
dialog 137 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1048 "The uninstall is complete." 20 80 280 20 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Button 1 "Finish" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# The English UI resource library of the driver: texts and dialog templates (our own wording).
language 0x0409
string 129 "Page %d"
string 142 "Watermark"
string 146 "(none)"
string 202 "Default settings"
string 207 "This document cannot be printed with the settings chosen: %!"
string 307 "Automatic"
string 308 "Manual feed"
string 309 "Tray 1"
string 1079 "Quality"
string 1088 "About"
string 1089 "General"
string 1092 "Layout"
string 1115 "OK"
string 1117 "Paper"
string 6414 "Device"
string 6811 "Each page of this document carries a small code that tells which computer printed it and when."
string 6819 "Trace source"
string 108 "Letter"
string 116 "A4"
string 110 "Legal"
string 118 "B5 (JIS)"
string 123 "Monarch envelope"
string 120 "DL envelope"
string 121 "C5 envelope"
string 122 "Envelope #10"
string 119 "A5"
string 314 "Postcard"
string 340 "A6"
string 319 "B5 envelope"
string 111 "Executive"
string 109 "Folio"
string 320 "216 x 343 mm"
string 411 "Statement"
string 316 "185 x 260 mm"
string 318 "130 x 185 mm"
string 315 "195 x 270 mm"
string 317 "135 x 195 mm"
string 321 "C6 envelope"
string 322 "120 x 230 mm"
string 323 "125 x 176 mm"
string 254 "105 x 235 mm"
string 256 "120 x 235 mm"
string 257 "120 x 235 mm"
string 258 "114 x 162 mm"
string 6413 "148 x 200 mm"

# The general page and the favourites.
string 1201 "Save"
string 1202 "Delete"
string 1006 "Copies:"
string 1010 "Collate"
string 290 "Standard"
string 291 "Fine"
string 292 "Draft"
string 1463 "Toner save"
string 1465 "Quiet mode"
string 1324 "Two-sided printing"
string 1327 "Reverse page order"
string 300 "One-sided"
string 301 "Long edge"
string 302 "Short edge"
string 1011 "Defaults"
string 1093 "Manual two-sided"
string 1334 "Fine mode"
string 268 "Custom settings"
string 304 "Local paper"
string 408 "; "
string 2000 "Warning"
string 2001 "Enter the number of copies (1 to 999)."
string 2060 "Favourite settings"
string 2061 "No more than 16 favourites can be saved."
string 2062 "The favourite settings cannot be read or saved."
string 2063 "A favourite of this name exists. Replace it?"
string 2064 "Choose a favourite from the list."
string 2067 "A bitmap watermark cannot be used with these settings."
string 2068 "Poster printing cannot be used with these settings."
string 2070 "Error"
string 5001 " cannot be printed "
string 1083 "on both sides"
string 5002 "."
string 5004 "Paper"
string 5031 "The media type cannot be printed on both sides."
string 5032 "Two-sided printing cannot be used with poster printing."
string 5034 "The paper size cannot be printed on both sides."
string 5039 "Reverse order is not available with two-sided printing."
string 5040 "Two-sided printing is not available with reverse order."
string 5041 "This paper size cannot be printed on both sides."
string 5046 "Reverse order is not available with booklet printing."
string 5049 "Two-sided printing is not available with poster printing."
string 5054 "Booklet printing sets two-sided printing."
string 5088 "The defaults cannot be restored while booklet printing is on."
string 6423 "Booklet printing collates the copies."
string 127 "Plain paper"
string 6888 "Thin paper"
string 388 "Thick paper"
string 6889 "Heavy paper"
string 6891 "Extra heavy paper"
string 139 "Transparency"
string 324 "Labels"
string 334 "Envelope"
string 6890 "Glossy paper"
string 325 "Postcard"
string 253 "Recycled paper"
icon 1077 "info.ico"

# The general page: favourites, copies and collation, two-sided printing, reverse order, print mode.
dialog 111 0 0 252 218 style=WS_CHILD caption="General"
control Static 1400 "Favourite settings" 7 6 120 9
control ComboBox 1009 "" 7 16 130 90 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWN|CBS_AUTOHSCROLL
control Button 1181 "Save" 142 15 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1182 "Delete" 196 15 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1018 "Copies" 7 40 50 9
control Edit 1019 "" 60 38 36 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1020 "" 96 38 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT|UDS_AUTOBUDDY|UDS_ARROWKEYS
control Button 1008 "Collate" 7 56 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_CHECKBOX
control Static 1449 "" 110 55 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1176 "" 170 36 70 40 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1395 "Two-sided" 7 84 120 9
control Static 1447 "" 130 83 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1240 "Off" 14 96 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_RADIOBUTTON
control Button 1125 "Long edge" 14 108 100 10 style=WS_CHILD|WS_VISIBLE|BS_RADIOBUTTON
control Button 1241 "Short edge" 14 120 100 10 style=WS_CHILD|WS_VISIBLE|BS_RADIOBUTTON
control Static 1396 "" 120 96 1 1 style=WS_CHILD
control Static 1397 "" 120 108 1 1 style=WS_CHILD
control Static 1398 "" 120 120 1 1 style=WS_CHILD
control Static 1453 "" 170 84 70 50 style=WS_CHILD|WS_VISIBLE|SS_BITMAP|SS_CENTERIMAGE
control Static 1414 "" 14 132 100 9 style=WS_CHILD
control Button 1394 "Reverse order" 7 140 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_CHECKBOX
control Static 1448 "" 110 139 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1242 "Standard" 7 158 70 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_RADIOBUTTON
control Button 1243 "Fine" 80 158 70 10 style=WS_CHILD|WS_VISIBLE|BS_RADIOBUTTON
control Button 1244 "Draft" 153 158 70 10 style=WS_CHILD|BS_RADIOBUTTON
control Button 1422 "Fine mode" 7 172 100 10 style=WS_CHILD|BS_CHECKBOX
control Button 1463 "" 110 172 60 10 style=WS_CHILD|BS_CHECKBOX
control Button 1464 "" 175 172 60 10 style=WS_CHILD|BS_CHECKBOX
control Static 1022 "" 7 186 24 24 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1032 "" 34 186 24 24 style=WS_CHILD|SS_OWNERDRAW
control Static 1033 "" 61 186 24 24 style=WS_CHILD|SS_OWNERDRAW
control Static 1066 "" 88 186 24 24 style=WS_CHILD|SS_OWNERDRAW
control Static 1174 "" 115 186 24 24 style=WS_CHILD|SS_OWNERDRAW
control Static 1387 "" 142 186 24 24 style=WS_CHILD|SS_OWNERDRAW
control Button 1064 "Defaults" 190 198 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The paper page and the custom paper dialog.
string 1329 "Paper size:"
string 1001 "Media type:"
string 1008 "Paper source:"
string 1330 "Feed orientation"
string 1328 "Paper"
string 1003 "Feed direction"
string 305 "Short edge first"
string 306 "Long edge first"
string 406 "Custom paper..."
string 6548 "Print mode:"
string 6545 "Standard"
string 6546 "Fine"
string 6547 "Draft"
string 5030 "Only plain and thin paper can be printed on both sides."
string 6424 "Booklet printing takes plain and thin paper only."
string 5033 "This media type is fed from the manual tray."
string 5050 "This paper size is fed from the manual tray."
string 2069 "Only A5 can be fed long edge first."
string 5081 "This paper size cannot be fed from that source."
string 5082 "This media type cannot be fed from that source."
string 6416 "Manual feed"
string 6415 "Tray 5"
string 191 "mm"
string 192 "in"
string 294 "Custom paper"
string 1116 "Cancel"
string 1041 "Help"
string 1304 "Name:"
string 1305 "Size"
string 1194 "Unit"
string 1307 "Millimetres"
string 1306 "Inches"
string 1189 "Width (96.0 - 216.0):"
string 1191 "Length (148.0 - 356.0):"
string 1190 "Width (3.78 - 8.50):"
string 1192 "Length (5.83 - 14.00):"
string 1080 "Save"
string 1081 "Delete"
string 5008 "No more than 16 custom papers can be saved."
string 5010 "A custom paper of this name exists. Replace it?"

dialog 693 0 0 252 218 style=WS_CHILD caption="Paper"
control Static 1401 "" 7 6 150 9
control ComboBox 1404 "" 7 16 160 120 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1407 "" 172 15 72 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1400 "" 7 36 150 9
control ComboBox 1009 "" 7 46 160 120 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1446 "" 170 47 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1028 "" 7 66 150 9
control ComboBox 1393 "" 7 76 160 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1450 "" 170 77 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1402 "" 7 98 130 9
control Button 1240 "" 14 110 110 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1125 "" 14 122 110 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1449 "" 126 109 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1030 "" 150 98 95 9
control Static 1318 "" 150 110 60 18 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1315 "" 150 132 60 18 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1403 "" 7 140 130 9
control Static 1387 "" 7 152 60 18 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1520 "" 7 178 60 9 style=WS_CHILD
control ComboBox 1010 "" 70 177 80 60 style=WS_CHILD|WS_TABSTOP|CBS_DROPDOWNLIST
control Button 1064 "" 190 198 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 657 0 0 230 150 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Custom paper"
control Static 1267 "" 7 7 60 9
control ComboBox 1009 "" 7 17 130 90 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWN|CBS_AUTOHSCROLL
control Button 1421 "" 142 16 40 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1417 "" 184 16 40 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1109 "" 7 38 120 9
control Static 1268 "" 14 52 100 9
control Edit 1358 "" 116 50 40 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1270 "" 156 50 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT
control Static 1274 "" 170 52 20 9
control Static 1271 "" 14 68 100 9
control Edit 1442 "" 116 66 40 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1273 "" 156 66 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT
control Static 1275 "" 170 68 20 9
control Static 1165 "" 7 86 120 9
control Static 1420 "" 1 1 1 1 style=WS_CHILD
control Button 1110 "" 14 98 80 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1111 "" 100 98 80 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Button 1064 "" 7 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP
control Button 1 "" 62 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 117 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1112 "" 172 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The layout page and the booklet settings dialog.
string 1204 "Pages per sheet:"
string 1015 "Page order:"
string 310 "Portrait"
string 311 "Landscape"
string 1074 "Booklet settings..."
string 1332 "Page border:"
string 1331 "Layout"
string 1333 "Poster:"
string 1057 "%"
string 1123 "Scaling:"
string 1317 "Rotate by 180 degrees"
string 1073 "Crop marks"
string 6887 "Zero margin"
string 1075 "Normal"
string 1076 "Poster"
string 1077 "Booklet"
string 195 "1 page"
string 143 "2 pages"
string 144 "4 pages"
string 167 "8 pages"
string 168 "16 pages"
string 154 "Left to right"
string 155 "Right to left"
string 410 "Top to bottom"
string 412 "Bottom to top"
string 150 "Across, then down"
string 151 "Down, then across"
string 152 "Across from the right, then down"
string 153 "Down, then across to the left"
string 312 "None"
string 313 "Thin line"
string 147 "2 x 2 sheets"
string 174 "3 x 3 sheets"
string 177 "4 x 4 sheets"
string 6844 "The trace mark is printed: the layout stays as it is."
string 5043 "Scaling needs one page per sheet."
string 6847 "The trace mark is printed."
string 5089 "Booklets are not scaled."
string 5085 "Booklets are printed on the short edge."
string 6849 "The trace mark is printed."
string 5055 "This media type cannot be printed on both sides."
string 5038 "This paper size cannot be printed on both sides."
string 5086 "The watermark prints page numbers."
string 5087 "Pages are printed in reverse order."
string 5047 "Posters are printed on one side, without a watermark."
string 5048 "Booklets are printed on the short edge, and the watermark prints page numbers."
string 6848 "The trace mark is printed."
string 1078 "Booklet settings"
string 1166 "Print a cover"
string 1167 "Front cover, outside"
string 1169 "Front cover, inside"
string 1170 "Back cover, outside"
string 1173 "Back cover, inside"
string 1162 "Binding:"
string 1165 "Cover"
string 1163 "Left edge"
string 1164 "Right edge"

dialog 626 0 0 252 218 style=WS_CHILD caption="Layout"
control Static 1408 "" 7 6 120 9
control Button 1477 "" 14 18 60 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1478 "" 14 30 60 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1482 "" 76 29 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1479 "" 14 42 60 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1481 "" 76 41 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1389 "" 90 40 44 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1043 "" 7 58 110 9
control ComboBox 1044 "" 7 68 110 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1047 "" 7 84 110 9
control ComboBox 1046 "" 7 94 110 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1409 "" 7 110 110 9
control ComboBox 1393 "" 7 120 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1410 "" 7 136 110 9
control ComboBox 1048 "" 7 146 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1416 "" 7 162 110 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1443 "" 7 178 50 9
control Edit 1025 "" 60 176 30 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control Static 1411 "" 92 178 10 9
control Static 1452 "" 104 176 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 6846 "" 76 17 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1415 "" 7 194 90 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1417 "" 100 194 80 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1067 "" 140 6 104 109 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Button 1125 "" 140 120 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1240 "" 140 132 100 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1388 "" 140 148 60 18 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1015 "" 1 1 1 1 style=WS_CHILD
control Button 1064 "" 190 198 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1071 0 0 230 172 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Booklet settings"
control Static 1478 "" 7 7 120 9
control ComboBox 1479 "" 7 17 120 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1394 "" 7 36 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1395 "" 14 50 95 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1396 "" 14 62 95 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1397 "" 112 50 95 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1398 "" 112 62 95 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1480 "" 7 78 120 9
control Static 1028 "" 7 90 120 9
control ComboBox 1393 "" 7 100 120 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1450 "" 130 101 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1403 "" 7 118 120 9
control ComboBox 1009 "" 7 128 120 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1446 "" 130 129 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1064 "" 7 150 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP
control Button 1 "" 62 150 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 117 150 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1112 "" 172 150 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The quality page and its colour balance and detail dialogs.
string 1316 "Hidden option"
string 6536 "Density mode:"
string 165 "Light"
string 166 "Dark"
string 6029 "Normal"
string 6509 "Colour balance"
string 6537 "Density level"
string 6508 "Balance..."
string 6700 "Pick a colour for red"
string 6701 "Test chart..."
string 6702 "Test chart"
string 6703 "Colour on the screen"
string 6704 "Drag the eyedropper to any point of the screen:"
string 6705 "Red:"
string 6706 "Green:"
string 6707 "Blue:"
string 6708 "Printed chart"
string 6709 "1. Print the test chart."
string 6710 "2. Find the patch nearest to the colour on the screen."
string 6711 "3. Type its number:"
string 6712 "(0-120)"
string 6713 "(0-255)"
string 6714 "Pick the colour printed for red."
string 6765 "Print chart"
string 6526 "Contrast"
string 6527 "Saturation"
string 6525 "Brightness"
string 413 "Lighter"
string 417 "Darker"
string 6028 "Off"
string 6031 "Custom"
string 6883 "On"
string 6032 "Printer setting"
string 6030 "High"
string 6795 "The trace mark is printed, so printing in black and white is fixed."
string 6794 "Black text is printed, so no colour can be picked."
string 6793 "The document is printed in black and white, so no colour can be picked."
string 6879 "The trace mark is printed, so the density is fixed."
string 6025 "Colour balance"
string 6026 "Detail"
string 6524 "Defaults"
string 6528 "Balance:"
string 6541 "Cyan"
string 6542 "Magenta"
string 6543 "Yellow"
string 6544 "Black"
string 6520 "Less"
string 6521 "More"
string 6522 "Less"
string 6523 "More"
string 6418 "Standard"
string 6033 "Level 1"
string 6034 "Level 2"
string 6035 "Level 3"
string 6036 "Level 4"
string 6417 "Level 5"
string 6419 "Smooth"
string 6420 "Fine"
string 6421 "Sharp"
dialog 1069 0 0 252 218 style=WS_CHILD caption="Quality"
control Static 1437 "" 7 7 80 9
control ComboBox 1395 "" 7 17 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 6789 "" 120 16 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1458 "" 7 34 80 9
control ComboBox 1393 "" 7 44 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 6877 "" 120 43 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Static 1469 "" 7 62 110 9
control "msctls_trackbar32" 1358 "" 30 72 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1439 "" 7 74 22 9
control Static 1468 "" 102 74 22 9
control Static 1440 "" 45 88 40 9
control Static 1441 "" 7 88 30 9
control Static 1445 "" 92 88 30 9
control Button 1463 "" 140 7 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1464 "" 140 20 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 6790 "" 228 33 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1465 "" 140 34 86 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1389 "" 140 48 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1470 "" 140 68 100 9
control Button 1388 "" 140 78 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1387 "" 140 96 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1414 "" 140 114 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control ComboBox 1009 "" 7 104 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control ComboBox 1010 "" 7 104 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1473 "" 7 120 50 9
control "msctls_trackbar32" 1356 "" 60 118 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Edit 1444 "" 122 118 14 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|ES_READONLY
control Static 1471 "" 7 136 50 9
control "msctls_trackbar32" 1355 "" 60 134 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Edit 1442 "" 122 134 14 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|ES_READONLY
control Static 1472 "" 7 152 50 9
control "msctls_trackbar32" 1357 "" 60 150 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Edit 1443 "" 122 150 14 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|ES_READONLY
control Static 1474 "" 1 1 1 1 style=WS_CHILD
control Static 1015 "" 1 1 1 1 style=WS_CHILD
control Button 1064 "" 190 198 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1070 0 0 200 150 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Colour balance"
control Static 1507 "" 7 7 50 9
control ComboBox 1505 "" 60 5 80 40 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1475 "" 7 20 180 9
control Static 1492 "" 7 34 40 9
control Static 1508 "" 50 34 26 9
control "msctls_trackbar32" 1496 "" 78 32 80 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1498 "" 160 34 30 9
control Static 1493 "" 7 52 40 9
control Static 1509 "" 50 52 26 9
control "msctls_trackbar32" 1359 "" 78 50 80 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1500 "" 160 52 30 9
control Static 1494 "" 7 70 40 9
control Static 1510 "" 50 70 26 9
control "msctls_trackbar32" 1360 "" 78 68 80 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1504 "" 160 70 30 9
control Static 1495 "" 7 88 40 9
control Static 1511 "" 50 88 26 9
control "msctls_trackbar32" 1497 "" 78 86 80 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1502 "" 160 88 30 9
control Static 1499 "" 1 1 1 1 style=WS_CHILD
control Static 1501 "" 1 1 1 1 style=WS_CHILD
control Static 1506 "" 1 1 1 1 style=WS_CHILD
control Static 1503 "" 1 1 1 1 style=WS_CHILD
control Button 10 "" 7 128 40 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1 "" 52 128 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 100 128 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 9 "" 148 128 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1073 0 0 200 150 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Detail"
control ComboBox 1009 "" 7 7 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1490 "" 7 28 50 9
control ComboBox 1010 "" 60 26 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1219 "" 7 44 50 9
control ComboBox 1011 "" 60 42 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1491 "" 7 60 50 9
control ComboBox 1012 "" 60 58 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1510 "" 7 76 50 9
control ComboBox 1013 "" 60 74 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1509 "" 7 92 50 9
control ComboBox 1014 "" 60 90 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1508 "" 7 108 50 9
control ComboBox 1015 "" 60 106 110 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1 "" 52 128 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 100 128 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1137 0 0 250 176 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Test chart"
control Static 1532 "" 7 6 236 9
control Static 1560 "" 7 20 130 18
control Static 1569 "" 140 16 56 18 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1567 "" 204 16 38 24 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1533 "" 7 48 40 9
control Edit 1534 "" 50 46 30 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1535 "" 80 46 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT|UDS_ARROWKEYS
control Static 1536 "" 7 64 40 9
control Edit 1537 "" 50 62 30 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1538 "" 80 62 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT|UDS_ARROWKEYS
control Static 1539 "" 7 80 40 9
control Edit 1540 "" 50 78 30 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1541 "" 80 78 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT|UDS_ARROWKEYS
control Static 1554 "" 96 64 60 9
control Static 1542 "" 7 98 236 9
control Static 1545 "" 7 110 150 9
control Button 1571 "" 170 108 72 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1548 "" 7 124 236 9
control Static 1561 "" 7 138 100 9
control Edit 1572 "" 110 136 30 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL|ES_NUMBER
control Static 1551 "" 146 138 50 9
control Static 1557 "" 1 1 1 1 style=WS_CHILD
control Button 10 "" 7 156 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1 "" 86 156 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 140 156 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 9 "" 194 156 48 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
# The watermark page.
string 1118 "Watermark"
string 1139 "Watermarks"
string 1140 "New text..."
string 1143 "New bitmap..."
string 1300 "Edit..."
string 1335 "View..."
string 1044 "Delete"
string 1142 "First page only"
string 1101 "Font:"
string 1012 "Printer fonts"
string 1013 "Fonts sent by the computer"
string 1014 "As bitmap"
string 1457 "Scale:"
string 1156 "Kind:"
string 1157 "%"
string 156 "80"
string 157 "90"
string 158 "95"
string 159 "100"
string 160 "105"
string 161 "110"
string 162 "120"
string 163 "140"
string 164 "160"
string 148 "Outline"
string 149 "Filled"
string 2057 "No more watermarks can be stored. Delete one first."
string 2040 "This name cannot be used. Choose another name."
string 265 "<New>"
dialog 645 0 0 252 218 style=WS_CHILD caption="Watermark"
control Button 1192 "" 7 5 238 190 style=WS_CHILD|WS_VISIBLE|BS_GROUPBOX
control Static 1193 "" 14 16 78 109 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1350 "" 14 16 104 80 style=WS_CHILD|SS_OWNERDRAW
control ListBox 1145 "" 124 16 114 90 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|WS_VSCROLL|LBS_NOTIFY
control Static 1519 "" 226 108 12 12 style=WS_CHILD|SS_ICON|SS_NOTIFY
control Button 1185 "" 124 110 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1186 "" 182 110 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1182 "" 124 128 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1066 "" 182 128 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1195 "" 124 148 110 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1453 "" 1 1 1 1 style=WS_CHILD
control Button 1454 "" 1 1 1 1 style=WS_CHILD|BS_AUTORADIOBUTTON
control Button 1455 "" 1 1 1 1 style=WS_CHILD|BS_AUTORADIOBUTTON
control Button 1394 "" 1 1 1 1 style=WS_CHILD|BS_AUTOCHECKBOX
control Static 1456 "" 14 160 40 9 style=WS_CHILD
control Static 1220 "" 14 174 40 9 style=WS_CHILD
control Static 1221 "" 100 160 10 9 style=WS_CHILD
control ComboBox 1010 "" 56 158 40 60 style=WS_CHILD|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWN
control ComboBox 1009 "" 56 172 60 40 style=WS_CHILD|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1417 "" 1 1 1 1 style=WS_CHILD|SS_OWNERDRAW
control Button 1064 "" 190 198 56 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The text watermark editor and its stamp items dialog.
string 1119 "New text watermark"
string 1120 "Edit text watermark"
string 1125 "View text watermark"
string 1238 "Add date, time and more"
string 1239 "Items..."
string 1314 "Centred"
string 1315 "Custom"
string 1153 "Name:"
string 1154 "Text:"
string 1226 "Font:"
string 1168 "Size:"
string 1229 "Angle:"
string 1311 "Shade:"
string 1312 "Position:"
string 1313 "%"
string 1124 "Preview"
string 243 "24"
string 244 "36"
string 245 "44"
string 246 "54"
string 247 "72"
string 248 "88"
string 249 "114"
string 250 "140"
string 251 "200"
string 252 "288"
string 414 "Light"
string 415 "Medium"
string 416 "Dark"
string 1230 "Items"
string 1231 "Print with the text:"
string 1232 "Time"
string 1233 "Date"
string 1234 "Page number"
string 1235 "Printer name"
string 1236 "Computer name"
string 1237 "User name"
dialog 646 0 0 300 200 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Text watermark"
control Static 1153 "" 7 8 40 9
control Edit 1173 "" 50 6 120 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control Static 1166 "" 7 24 40 9
control Edit 1218 "" 50 22 120 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control Button 1482 "" 50 38 90 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1387 "" 142 36 40 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1219 "" 7 56 40 9
control ComboBox 1009 "" 50 54 120 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1230 "" 7 72 40 9
control ComboBox 1010 "" 50 70 40 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1243 "B" 95 70 16 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1244 "I" 113 70 16 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1214 "" 7 88 40 9
control Edit 1228 "" 50 86 30 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control "msctls_updown32" 1229 "" 80 86 10 12 style=WS_CHILD|WS_VISIBLE
control Static 1430 "" 7 104 40 9
control ComboBox 1393 "" 50 102 60 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1431 "" 7 120 40 9
control Button 1240 "" 50 120 50 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTORADIOBUTTON|WS_GROUP
control Button 1125 "" 50 132 50 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Static 1220 "" 7 148 12 9
control Edit 1237 "" 20 146 24 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control "msctls_updown32" 1238 "" 44 146 10 12 style=WS_CHILD|WS_VISIBLE
control Static 1432 "" 56 148 10 9
control Static 1221 "" 70 148 12 9
control Edit 1239 "" 84 146 24 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control "msctls_updown32" 1245 "" 108 146 10 12 style=WS_CHILD|WS_VISIBLE
control Static 1433 "" 120 148 10 9
control Static 1451 "" 180 6 100 9
control Static 1193 "" 180 18 78 109 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1350 "" 180 18 104 80 style=WS_CHILD|SS_OWNERDRAW
control Static 1417 "" 1 1 1 1 style=WS_CHILD|SS_OWNERDRAW
control Static 1418 "" 1 1 1 1 style=WS_CHILD|SS_OWNERDRAW
control Static 1434 "" 1 1 1 1 style=WS_CHILD|SS_OWNERDRAW
control Button 1 "" 130 180 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 185 180 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1112 "" 240 180 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1072 0 0 160 130 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Items"
control Static 1489 "" 7 6 140 9
control Button 1483 "" 14 18 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1484 "" 14 32 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1488 "" 14 46 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1485 "" 14 60 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1486 "" 14 74 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1487 "" 14 88 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1 "" 7 108 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 56 108 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1112 "" 105 108 45 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The bitmap watermark editor.
string 1161 "Browse..."
string 1158 "Transparent"
string 1160 "File:"
string 1177 "New bitmap watermark"
string 1175 "Edit bitmap watermark"
string 5083 "The bitmap file is larger than 30 MB."
string 5084 "The file is not a bitmap file that can be read."
string 2045 "The bitmap file cannot be used. Choose a file on a drive of this computer."
dialog 647 0 0 300 160 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Bitmap watermark"
control Static 1165 "" 7 8 40 9
control Edit 1173 "" 50 6 120 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control Static 1206 "" 7 24 40 9
control Edit 1207 "" 50 22 120 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control Button 1208 "" 120 38 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1209 "" 50 56 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1193 "" 180 8 78 109 style=WS_CHILD|WS_VISIBLE|SS_OWNERDRAW
control Static 1350 "" 180 8 104 80 style=WS_CHILD|SS_OWNERDRAW
control Static 1435 "" 1 1 1 1 style=WS_CHILD|SS_OWNERDRAW
control Static 1436 "" 1 1 1 1 style=WS_CHILD|SS_OWNERDRAW
control Button 1 "" 130 140 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 185 140 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1112 "" 240 140 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# The start-of-job notice of the trace-source mark.
dialog 6876 0 0 220 80 caption="Trace source"
control Static 1574 "" 10 10 200 36
control Button 1573 "OK" 85 56 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
end

# The device sheet: the device page, its dialogs and the About page.
string 1172 "Driver:"
string 1174 "Version:"
string 1087 "Visit our web site"
string 1084 "Sleep time:"
string 1090 "Quiet printing"
string 1099 "Status"
string 1091 "Automatic power off"
string 1095 "Switch off after:"
string 1100 "Switch off when:"
string 6838 "Device options"
string 6504 "Save toner"
string 6500 "Print density:"
string 6501 "Trays..."
string 6503 "Printer maintenance"
string 6502 "Adjustments..."
string 6852 "Altitude"
string 6717 "Information"
string 288 "1 minute"
string 287 "5 minutes"
string 286 "15 minutes"
string 285 "30 minutes"
string 266 "60 minutes"
string 267 "8 hours"
string 114 "2 hours"
string 115 "4 hours"
string 128 "8 hours"
string 131 "Never"
string 140 "No port is connected"
string 173 "Always"
string 5079 "The printer is busy or offline. Try again when it is idle."
string 6886 "The printer's settings could not be read completely."
string 6885 "Reading the printer's settings..."
string 6426 "The printer is busy or offline; nothing was sent."
string 6539 "Printer"
string 6540 "The command was sent to the printer."
string 6422 "Run this maintenance step on the printer now?"
string 6037 "Device adjustments"
string 6505 "Paper type:"
string 6529 "Humidity:"
string 6507 "Vertical position (mm):"
string 6510 "Horizontal position (mm):"
string 6511 "Upper edge"
string 6512 "Lower edge"
string 6513 "Fixing:"
string 6514 "Maintenance:"
string 6515 "Apply paper type"
string 6516 "Cleaning:"
string 6517 "Action:"
string 6518 "Run"
string 6519 "Reset counters"
string 6402 "Plain"
string 6404 "Thick"
string 6405 "Normal"
string 6406 "High"
string 6530 "Low"
string 6531 "Medium"
string 6532 "High"
string 6407 "Clean the drum"
string 6408 "Clean the fuser"
string 6409 "Refresh the toner"
string 6401 "Trays"
string 6884 "Oficio"
string 255 "Envelope C4"
string 6853 "Level 7 (standard)"
string 6854 "Level 8"
string 6855 "Level 9"
string 6856 "Level 10"
string 6857 "Level 11"
string 6858 "Level 12"
string 6859 "Level 13 (highest)"
string 6860 "Level 6"
string 6861 "Level 5"
string 6862 "Level 4"
string 6863 "Level 3"
string 6864 "Level 2"
string 6865 "Level 1 (lowest)"
string 1122 "Copyright"
dialog 651 0 0 252 218 style=WS_CHILD caption="Device"
control Static 1249 "" 7 7 50 9
control Static 1248 "" 60 7 185 9
control Static 1252 "" 7 19 50 9
control Static 1448 "" 60 19 185 9
control Static 1447 "" 7 36 80 9
control ComboBox 1393 "" 90 34 100 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1462 "" 7 52 120 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1415 "" 130 52 110 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1511 "" 7 68 80 9
control ComboBox 1503 "" 90 66 100 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1449 "" 7 84 238 46 style=WS_CHILD|WS_VISIBLE|BS_GROUPBOX
control Static 1250 "" 14 96 80 9
control ComboBox 1394 "" 96 94 100 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1251 "" 14 112 80 9
control ComboBox 1395 "" 96 110 140 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1504 "" 7 138 120 9
control Button 1387 "" 7 150 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1417 "" 82 150 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 6866 "" 157 150 70 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1444 "" 7 172 80 9
control Button 1255 "" 7 184 110 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1455 "" 130 186 60 9 style=WS_CHILD|WS_VISIBLE
control Button 1459 "" 190 184 55 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1536 "" 7 204 120 9 style=WS_CHILD|WS_VISIBLE
end
dialog 1077 0 0 252 218 style=WS_CHILD caption="About"
control Static 1444 "" 7 7 238 9
control Static 1249 "" 7 22 50 9
control Static 1248 "" 60 22 185 9
control Static 1252 "" 7 34 50 9
control Static 1448 "" 60 34 185 9
control Button 1255 "" 7 52 110 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1312 "" 7 72 120 9 style=WS_CHILD|WS_VISIBLE
control Button 1417 "" 7 84 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1066 "" 7 102 120 9 style=WS_CHILD|WS_VISIBLE
control Button 1112 "" 70 84 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1 "" 190 196 55 14 style=WS_CHILD|WS_VISIBLE
end
dialog 1078 0 0 260 200 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Device adjustments"
control Static 1511 "" 7 7 80 9
control ComboBox 1013 "" 90 5 90 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1492 "" 7 23 80 9
control ComboBox 1014 "" 90 21 90 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1513 "" 7 39 80 9
control ComboBox 1016 "" 90 37 90 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1523 "" 7 57 100 9
control Static 1147 "" 14 69 60 9
control Edit 1491 "" 90 67 36 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1495 "" 126 67 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT|UDS_ARROWKEYS
control Static 1512 "" 7 85 100 9
control Static 1155 "" 14 97 60 9
control Edit 1493 "" 90 95 36 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL
control msctls_updown32 1494 "" 126 95 10 12 style=WS_CHILD|WS_VISIBLE|UDS_ALIGNRIGHT|UDS_ARROWKEYS
control Static 1514 "" 7 115 80 9
control Static 1497 "" 7 131 80 9
control ComboBox 1022 "" 90 129 90 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1112 "" 185 128 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Static 1522 "" 7 150 80 9
control Button 1387 "" 90 148 90 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1418 "" 185 148 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1417 "" 7 165 40 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1388 "" 50 165 40 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1 "" 88 180 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 143 180 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 9 "" 198 180 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1075 0 0 260 150 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Trays"
control Button 1524 "" 7 7 120 110 style=WS_CHILD|WS_VISIBLE|BS_GROUPBOX
control Static 1400 "" 14 20 100 9
control ComboBox 1010 "" 14 31 106 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1028 "" 14 50 100 9
control ComboBox 1009 "" 14 61 106 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1525 "" 133 7 120 110 style=WS_CHILD|WS_VISIBLE|BS_GROUPBOX
control Static 1522 "" 140 20 100 9
control ComboBox 1012 "" 140 31 106 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Static 1523 "" 140 50 100 9
control ComboBox 1011 "" 140 61 106 80 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1 "" 88 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 143 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 9 "" 198 128 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 6867 0 0 200 80 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Altitude"
control Static 6868 "" 7 9 60 9
control ComboBox 6869 "" 70 7 120 100 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_VSCROLL|CBS_DROPDOWNLIST
control Button 1 "" 85 58 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "" 140 58 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end
dialog 1139 0 0 200 50 style=WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME caption="Device"
control Static 1573 "" 7 18 186 9
end

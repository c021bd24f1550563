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
# Page templates: placeholders until the pages themselves are built; the sheets look for their ids.
dialog 111 0 0 252 218 style=WS_CHILD caption="General"
control Static 1000 "General settings" 7 7 238 10
end
dialog 693 0 0 252 218 style=WS_CHILD caption="Paper"
control Static 1000 "Paper settings" 7 7 238 10
end
dialog 626 0 0 252 218 style=WS_CHILD caption="Layout"
control Static 1000 "Layout settings" 7 7 238 10
end
dialog 1069 0 0 252 218 style=WS_CHILD caption="Quality"
control Static 1000 "Quality settings" 7 7 238 10
end
dialog 645 0 0 252 218 style=WS_CHILD caption="Watermark"
control Static 1000 "Watermark settings" 7 7 238 10
end
dialog 651 0 0 252 218 style=WS_CHILD caption="Device"
control Static 1000 "Device settings" 7 7 238 10
end
dialog 1077 0 0 252 218 style=WS_CHILD caption="About"
control Static 1000 "About" 7 7 238 10
end

# The start-of-job notice of the trace-source mark.
dialog 6876 0 0 220 80 caption="Trace source"
control Static 1574 "" 10 10 200 36
control Button 1573 "OK" 85 56 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
end

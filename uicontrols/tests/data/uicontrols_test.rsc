# Resources of the shared controls' tests: page strings, a main window with its page placeholder and a page.
string 300 "Welcome to %Text% setup. %Text% will be installed."
string 301 "No marker here"
string 302 "%Text%"

dialog 200 0 0 300 200 caption="Main" font="MS Shell Dlg",8
control Static 1100 "" 20 30 200 120 style=WS_CHILD
control Button 1 "Next" 240 170 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

dialog 201 0 0 100 60 style=WS_CHILD|DS_CONTROL font="MS Shell Dlg",8
control Static 2010 "" 4 4 90 10 style=WS_CHILD|WS_VISIBLE
control Static 2011 "" 4 20 90 10 style=WS_CHILD|WS_VISIBLE
control Static 2012 "" 4 36 90 10 style=WS_CHILD|WS_VISIBLE
end

# Image button pictures, 8 × 6 each: normal red, hover green, pressed blue, selected yellow.
data "PNG" 11 "normal.png"
data "PNG" 12 "hover.png"
data "PNG" 13 "pressed.png"
data "PNG" 14 "selected.png"

# Skin bitmaps, 16 × 8: normal grey, down dark, over light, disabled reddish.
bitmap 21 "skin_normal.bmp"
bitmap 22 "skin_down.bmp"
bitmap 23 "skin_over.bmp"
bitmap 24 "skin_disabled.bmp"

# A page of skin buttons: a check box, a radio group of three and a push button.
dialog 400 0 0 200 120 caption="Skins" font="MS Shell Dlg",8
control Button 4001 "Check" 10 10 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 4011 "A" 10 30 40 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 4012 "B" 60 30 40 14 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Button 4013 "C" 110 30 40 14 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Button 4021 "Push" 10 60 60 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP
control Static 4031 "WWW" 100 60 80 30 style=WS_CHILD|WS_VISIBLE
end

# A report list for the link cells: three columns of 80 pixels in a list 150 wide.
dialog 500 0 0 200 100 caption="Links" font="MS Shell Dlg",8
control "SysListView32" 5001 "" 5 5 100 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|LVS_REPORT
end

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

# Dialogs for the dialog manager's tests: one control of each standard kind, and a class copy.
dialog 100 0 0 220 140 caption="Sample" font="MS Shell Dlg",8
control Button 1 "OK" 110 120 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
control Button 2 "Cancel" 165 120 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1010 "&Check" 10 10 80 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_CHECKBOX
control Button 1011 "&Auto" 10 24 80 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1020 "Radio A" 10 40 60 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1021 "Radio B" 10 52 60 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Button 1022 "Radio C" 10 64 60 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Edit 1030 "" 100 10 60 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|WS_BORDER|ES_AUTOHSCROLL
control Edit 1031 "fixed" 100 26 60 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|ES_READONLY
control Static 1040 "Name:" 100 44 60 8
control Button 1050 "Options" 95 60 120 40 style=WS_CHILD|WS_VISIBLE|BS_GROUPBOX
end

language 0x0407
dialog 100 0 0 220 140 caption="Beispiel" font="MS Shell Dlg",8
control Button 1 "OK" 110 120 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_DEFPUSHBUTTON
end

# Two property pages.
language 0x0409
dialog 201 0 0 180 100 style=WS_CHILD|DS_CONTROL caption="General" font="MS Shell Dlg",8
control Edit 2011 "" 10 10 100 12 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER
end
dialog 202 0 0 180 120 style=WS_CHILD|DS_CONTROL caption="Paper" font="MS Shell Dlg",8
control Button 2021 "Duplex" 10 10 100 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
end

# A dialog that waits: a progress bar stepped by a timer, ended by another timer or by a worker.
dialog 300 0 0 160 40 caption="Waiting" font="MS Shell Dlg",8
control "msctls_progress32" 1105 "" 10 10 140 10
end

# Lists: a drop-down list and an owner-drawn list box.
dialog 400 0 0 160 100 caption="Lists" font="MS Shell Dlg",8
control ComboBox 4001 "" 10 10 100 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST
control ListBox 4002 "" 10 30 100 50 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|LBS_NOTIFY|LBS_OWNERDRAWFIXED|LBS_HASSTRINGS
end

# A trackbar and an up-down with its buddy edit.
dialog 500 0 0 160 60 caption="Ranges" font="MS Shell Dlg",8
control "msctls_trackbar32" 5001 "" 10 10 120 20 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Edit 5002 "0" 10 35 40 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER
control "msctls_updown32" 5003 "" 50 35 10 12 style=WS_CHILD|WS_VISIBLE|UDS_AUTOBUDDY|UDS_SETBUDDYINT|UDS_ARROWKEYS
end

# The common controls: a report list view, a link, a rich edit and a button that has a tooltip.
# 0x0009 is LVS_REPORT|LVS_SHOWSELALWAYS; 0x0804 is ES_MULTILINE|ES_READONLY.
dialog 600 0 0 240 160 caption="Controls" font="MS Shell Dlg",8
control "SysListView32" 6001 "" 10 10 150 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_BORDER|0x0009
control "SysLink" 6002 "Read the <a href=\"https://example.org/licence\" id=\"lic\">licence</a> or <a>privacy</a>" 10 75 200 10
control "RichEdit20W" 6003 "" 10 90 150 50 style=WS_CHILD|WS_VISIBLE|WS_BORDER|0x0804
control Button 6004 "Help" 170 10 50 14 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
end

# Combo boxes of each kind, each 60 dialog units tall in the template; the drop-down ones overlap,
# as a list's room does in real dialogs.
dialog 700 0 0 200 120 caption="Combos" font="MS Shell Dlg",8
control ComboBox 7001 "" 10 10 80 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|CBS_SIMPLE
control ComboBox 7002 "" 100 10 80 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWN
control ComboBox 7003 "" 100 30 80 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST
end

# A picture for the image ids the state step reports.
bitmap 7 "pack_bitmap.bmp"

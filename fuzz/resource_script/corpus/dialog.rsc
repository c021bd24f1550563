dialog 1 0 0 10 10 style=WS_POPUP|0x40 font="A",8,700,1,0
control "SysLink" 2 "<a>x</a>" 0 0 9 9 exstyle=WS_EX_LAYOUTRTL
end
icon 3 "x.ico"

# The Simplified Chinese language library of setup.
language 0x0804
string 156 "%Text% 安装程序"
string 157 "您必须接受许可协议才能继续安装。是否退出安装？"
string 158 "下一步"
string 159 "上一步"
string 160 "退出"
string 163 "选择打印机型号："
string 165 "安装"
string 167 "选择语言："
string 168 "本程序只能在 Windows NT 系列系统上运行。"
string 172 "请以管理员身份运行安装程序。"
string 173 "\\无线网络配置工具.lnk"
string 174 "找不到用户手册。"
string 175 "无法打开文件。"
string 176 "删除"
string 177 "全部删除"
string 178 "许可协议"
string 179 "我同意<a>许可协议</a>"
string 180 "不同意"
string 181 " 磁盘空间不足。"
string 182 "Flash Player软件安装失败，请重新安装。"
string 184 "<a>用户指南</a>"
string 186 "安装程序正在搜索可用的打印机，请稍候..."
string 189 "已搜索到的打印机"
string 190 "指定IP地址或主机名"
string 191 "刷新"
string 194 "打印机名称"
string 195 "IP地址"
string 197 "没有找到已连接的该型号打印机。是否只安装驱动程序？"
string 201 "不存在"
string 203 "文件拷贝失败。"
string 206 "温馨提示："
string 207 "正在准备安装……"
string 209 "\\帮助.lnk"
string 210 "%Text% 打印机帮助"
string 211 "\\卸载.lnk"
string 212 "卸载 %Text% 驱动程序"
string 215 "安装完成"
string 220 "完成"
string 222 "需要重新启动计算机才能完成卸载。现在重新启动吗？"
string 224 "选择连接方式："
string 225 "USB 打印机"
string 226 "通过 USB 线连接到计算机的打印机"
string 227 "有线网络打印机"
string 228 "通过网线连接到网络的打印机"
string 229 "无线网络打印机"
string 230 "先为打印机配置无线网络，再安装驱动程序"
string 235 "端口"
string 237 "返回"
string 238 "确定"
string 239 "请选择要单独删除的打印机，或删除本软件包的全部打印机和软件。"
string 240 "\\推送扫描管理.lnk"
string 241 "%Text% 推送扫描管理"
string 242 "%Text% 扫描程序"
string 243 "Tavrin扫描应用软件"
string 244 "扫描程序正在运行，无法卸载。请先关闭扫描程序。"
string 245 "主机名"
string 246 "以主机名安装"
string 247 "如果您的计算机启用了防火墙，安装程序可能搜索不到打印机，请暂时关闭防火墙。"
string 248 "为了不影响您使用扫描功能，请在安装“桌面体验”功能，并开启WIA服务后再安装扫描仪驱动。"
string 249 "Wif配置失败，请重新安装"
string 250 "未USB连接打印机，请连接后重新安装"
string 251 "PC未连接Wifi，请连接Wifi后重新安装"
string 252 "打印机忙，请稍候再试"
string 253 "提示"
string 254 "USB 打印机（网络）"
string 258 "没有找到打印机。"
string 259 "没有找到打印机，是否重新搜索？"
string 260 "无线网络配置失败。"
string 302 "打印机正在打印，请在打印完成后再卸载。"
string 308 "请以管理员身份运行卸载程序。"
string 309 "确定要退出卸载吗？"
string 310 "正在卸载，请稍候……"
string 311 "卸载完成。"
string 312 "打印机需要连接到无线网络。是否现在为打印机配置无线网络？"
string 313 "是，为打印机配置无线网络"
string 314 "否，打印机已连接到无线网络"
string 315 "欢迎您使用Tavrin打印机！"
string 316 "搜索中···"
string 317 "提示：如一键安装无法满足您的使用场景，您可尝试"
string 318 "<a>更多安装方式</a>"
string 319 "USB"
string 320 "有线网络"
string 321 "Wi-Fi"
string 322 "一键安装"
string 323 "未连接"
string 324 "请选择您要安装的打印机"
string 326 "网络名称（SSID）："
string 328 "请使用USB线连接计算机和打印机"
string 329 "1、请确认计算机已通过网线或Wi-Fi连接路由器\r\n2、请使用网线连接打印机至同一路由器"
string 330 "1、请确认计算机已通过网线或Wi-Fi连接路由器\r\n2、请使用USB线连接计算机和打印机，用于配置打印机Wi-Fi"
string 331 "开启打印机电源"
string 332 "选择您习惯使用的方式连接"
string 333 "<a>返回一键安装</a>"
string 334 "如果按钮显示”未连接“，请点击\t     查看动画，为您演示如何连接"
string 335 "勾选后安装，即使打印机在网络环境中的IP地址发生变化，软件驱动也能自动搜索并添加该打印机。您无需再手动添加或重新安装。"
string 336 "如何连接打印机"
string 339 "无"
string 340 "WEP"
string 341 "WPA/WPA2"
string 342 "正在搜索打印机，请稍候……"
string 343 "打印测试页"
string 345 "测试页已发送到打印机。"
string 346 "安装程序已在运行。"
string 347 "有线网络打印机"
string 348 "无线网络打印机"
string 349 "通过USB给打印机配置WiFi并安装"
string 351 "恭喜，您已经完成 %Text% 打印机驱动安装。"
string 352 "请选择要连接的无线网络。"
string 353 "您可以打印测试页，确认打印机工作正常。"
string 354 "读取配置信息失败，请重试安装，或选择其他安装方式。"
string 355 "提示：如果列表中没有您的打印机，请检查打印机连网状态，并检查是否和当前计算机在同一网络"
string 356 "请输入打印机要连接的无线网络名称，选择加密方式并输入密码。"
string 357 "打印无线网络信息"
string 358 "请使用提供的USB电缆连接打印机与计算机。"
string 359 "已将无线网络信息页发送给打印机"
string 360 "如果已搜索到打印机不是您期望的打印机，请尝试更多安装方式"
string 361 "已搜索到多台打印机，点此选择您需要的打印机"
string 362 "不连接打印机直接安装驱动。"
string 363 "点击播放按钮查看动画"
string 366 "<a>许可协议</a>"
string 367 "<a>隐私政策</a>"
string 368 "同意"
string 369 "(Wi-Fi)\r\n"
string 370 "请输入打印机要连接的无线网络名称和密码。"
string 375 "正在复制文件……"
string 376 "正在安装驱动程序……"
string 377 "正在为打印机配置Wi-Fi网络，请稍候……"
string 378 "配置期间请勿关闭打印机电源。"
string 379 "配置Wi-Fi"
string 380 "准备安装"
string 381 "复制文件"
string 385 "点击查看连接方法"
string 387 "网络名称（SSID，2.4 GHz 或 5 GHz）："
string 388 "本打印机支持 5 GHz 无线网络。"
string 389 "安装OCR组件需要较长时间，请耐心等待。"
string 390 "安装OCR"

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
control Static 1069 "欢迎您使用Tavrin打印机！" 10 4 300 14 style=WS_CHILD|SS_CENTER
control Static 1114 "开启打印机电源" 10 6 260 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1115 "选择您习惯使用的方式连接" 10 16 260 10 style=WS_CHILD|SS_LEFT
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
control Static 1074 "有线网络" 115 76 95 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1075 "Wi-Fi" 220 76 95 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Button 1070 "未连接" 10 90 95 18 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1071 "未连接" 115 90 95 18 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1072 "未连接" 220 90 95 18 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Static 1122 "" 50 110 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1121 "" 155 110 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1123 "" 260 110 16 16 style=WS_CHILD|WS_VISIBLE
control Static 1090 "" 10 130 300 2 style=WS_CHILD|WS_VISIBLE
control Static 1076 "如果按钮显示”未连接“，请点击\t     查看动画，为您演示如何连接" 10 135 280 20 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1091 "" 136 135 12 12 style=WS_CHILD|WS_VISIBLE
control Static 1097 "" 296 135 16 16 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1112 "" 10 150 16 16 style=WS_CHILD
control Static 1113 "" 30 150 16 16 style=WS_CHILD
control Static 1067 "提示：如一键安装无法满足您的使用场景，您可尝试" 10 162 220 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control SysLink 1009 "<a>更多安装方式</a>" 230 162 80 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control SysLink 1008 "<a>用户指南</a>" 10 176 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
control Button 1003 "" 10 190 10 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control SysLink 1042 "我同意<a>许可协议</a>" 22 190 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP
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
control Static 1068 "请选择您要安装的打印机" 10 4 240 14 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1096 "" 270 2 40 27 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Button 1109 "通过USB给打印机配置WiFi并安装" 10 22 250 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1108 "有线网络打印机" 10 82 250 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control SysListView32 1052 "" 20 34 290 44 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|WS_GROUP|LVS_REPORT|LVS_SINGLESEL
control SysListView32 1063 "" 20 94 290 50 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|LVS_REPORT|LVS_SINGLESEL
control Button 1081 "以主机名安装" 20 148 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Static 1097 "" 172 147 12 12 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1111 "提示：如果列表中没有您的打印机，请检查打印机连网状态，并检查是否和当前计算机在同一网络" 10 162 300 18 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1093 "刷新" 10 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 2 "返回" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1 "确定" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# Page 2: configure the printer's Wi-Fi with the package's tool, or go on with the network search.
dialog 154 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1046 "打印机需要连接到无线网络。是否现在为打印机配置无线网络？" 10 30 300 30 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Button 1047 "是，为打印机配置无线网络" 30 76 260 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_AUTORADIOBUTTON
control Button 1048 "否，打印机已连接到无线网络" 30 100 260 10 style=WS_CHILD|WS_VISIBLE|BS_AUTORADIOBUTTON
control Button 1019 "上一步" 118 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|WS_GROUP|BS_OWNERDRAW
control Button 1020 "下一步" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1021 "退出" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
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
control Static 1140 "配置Wi-Fi" 0 60 52 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1139 "准备安装" 86 60 52 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1141 "复制文件" 172 60 52 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1142 "正在安装驱动程序……" 254 60 60 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Static 1044 "正在为打印机配置Wi-Fi网络，请稍候……" 10 92 304 20 style=WS_CHILD|WS_VISIBLE
control msctls_progress32 1028 "" 10 124 304 10 style=WS_CHILD|WS_VISIBLE
control Static 1045 "温馨提示：" 10 146 40 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1043 "配置期间请勿关闭打印机电源。" 50 146 260 30 style=WS_CHILD|WS_VISIBLE|SS_LEFT
end

# The Wi-Fi input page: the network the printer is to join, its encryption and password.
dialog 203 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1060 "请输入打印机要连接的无线网络名称，选择加密方式并输入密码。" 10 4 250 28 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Static 1096 "" 270 2 40 27 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
control Static 1061 "网络名称（SSID）：" 10 42 110 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Edit 1062 "" 124 40 150 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
control Static 1077 "加密方式：" 10 66 110 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control ComboBox 1078 "" 124 64 150 60 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|WS_VSCROLL
control Static 1079 "密码：" 10 90 110 10 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control Edit 1080 "" 124 88 150 12 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL|ES_PASSWORD
control Button 1086 "显示密码" 124 106 150 10 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1087 "打印无线网络信息" 10 184 100 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 2 "返回" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1 "确定" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# The uninstaller main window: the same frameless 480 x 360 window as the installer's, with its own pages.
dialog 141 0 0 320 222 style=WS_POPUP|WS_SYSMENU|WS_MINIMIZEBOX|DS_SETFONT exstyle=WS_EX_APPWINDOW caption="Uninstall" class="K9ZETA VOZ WNDCLASS_INS" font="MS Shell Dlg",8
control Static 1100 "" 0 16 320 206 style=WS_CHILD|SS_LEFT
control Static 1109 "" 304 2 12 12 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
end

# The uninstaller's selection page: the package's queues, delete one, delete all, exit.
dialog 135 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1046 "请选择要单独删除的打印机，或删除本软件包的全部打印机和软件。" 10 6 300 20 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control SysListView32 1052 "" 10 30 300 140 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_TABSTOP|LVS_REPORT|LVS_SHOWSELALWAYS
control Button 1 "全部删除" 118 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1051 "删除" 184 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 2 "退出" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# The uninstaller's progress page: a text and the bar the engine moves.
dialog 136 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1047 "正在卸载，请稍候……" 20 80 280 20 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control msctls_progress32 1027 "" 40 110 240 10 style=WS_CHILD|WS_VISIBLE
end

# The uninstaller's finish page.
dialog 137 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1048 "卸载完成。" 20 80 280 20 style=WS_CHILD|WS_VISIBLE|SS_CENTER
control Button 1 "完成" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
end

# The setup program's own string table (Chinese): the texts until a language library is made current.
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
string 385 "点击查看连接方法"
string 387 "网络名称（SSID，2.4 GHz 或 5 GHz）："
string 388 "本打印机支持 5 GHz 无线网络。"
string 389 "安装OCR组件需要较长时间，请耐心等待。"
string 390 "安装OCR"

# The program's icon and the close button's pictures.
icon 128 "bmp/setup.ico"
bitmap 12034 "bmp/close.bmp"
bitmap 12035 "bmp/close_hover.bmp"

# The installer main window: frameless, 480 x 360 pixels, one page at a time over the placeholder 1100.
dialog 138 0 0 320 222 style=WS_POPUP|WS_SYSMENU|WS_MINIMIZEBOX|DS_SETFONT exstyle=WS_EX_APPWINDOW caption="Setup" class="K9ZETA VOZ WNDCLASS_INS" font="MS Shell Dlg",8
control Static 1100 "" 0 16 320 206 style=WS_CHILD|SS_LEFT
control Static 1109 "" 304 2 12 12 style=WS_CHILD|WS_VISIBLE|SS_NOTIFY
end

# The licence agreement (first page); the program's own copy holds only the texts and Next.
dialog 130 0 0 320 206 style=WS_CHILD|DS_CONTROL|DS_SETFONT caption="Setup" font="MS Shell Dlg",8
control Static 1014 "Licence agreement" 10 4 300 14 style=WS_CHILD|WS_VISIBLE|SS_LEFT
control RichEdit20W 1112 "" 10 20 300 130 style=WS_CHILD|WS_VISIBLE|WS_BORDER|WS_VSCROLL|ES_MULTILINE|ES_READONLY|ES_AUTOVSCROLL
control RichEdit20W 1114 "" 10 20 300 130 style=WS_CHILD|WS_BORDER|WS_VSCROLL|ES_MULTILINE|ES_READONLY|ES_AUTOVSCROLL
control SysLink 1120 "<a>Licence agreement</a>" 10 154 100 10 style=WS_CHILD|WS_TABSTOP
control SysLink 1119 "<a>Privacy policy</a>" 120 154 100 10 style=WS_CHILD|WS_TABSTOP
control Button 1118 "I have read and accept the agreement" 10 168 200 10 style=WS_CHILD|WS_TABSTOP|BS_AUTOCHECKBOX
control Button 1016 "Accept" 250 184 60 16 style=WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_OWNERDRAW
control Button 1093 "Decline" 184 184 60 16 style=WS_CHILD|WS_TABSTOP|BS_OWNERDRAW
control Edit 1015 "" 0 0 1 1 style=WS_CHILD|ES_AUTOHSCROLL
end


# The refresh dialog: a text while the search runs.
dialog 143 0 0 200 40 style=WS_POPUP|WS_BORDER|DS_CENTER|DS_SETFONT caption="" font="MS Shell Dlg",8
control Static 1000 "正在搜索可用的打印机，请稍候..." 10 14 180 10 style=WS_CHILD|WS_VISIBLE|SS_CENTER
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

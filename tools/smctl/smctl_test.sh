#!/bin/sh
# smctl in a fresh sandbox root: each step's output is compared with what it must print.
set -eu
smctl=$1
spoolctl=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export PRINTSUITE_ROOT=$root

expect() {  # expect WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        printf '%s:\nexpected:\n%s\ngot:\n%s\n' "$1" "$2" "$3" >&2
        exit 1
    fi
}

"$smctl" install --prnlink >/dev/null
touch "$root/drv.dll.so" "$root/ui.dll.so"
"$spoolctl" add-driver "VEXO KRM7300ADN" "$root/drv.dll.so" "$root/ui.dll.so" >/dev/null
"$spoolctl" add-port usb USB001 >/dev/null
"$spoolctl" add-printer "Q usb" "VEXO KRM7300ADN" USB001 >/dev/null

expect "two poll cycles" "post 1 Q usb port=USB001 class=240 value=144 cartridge=0-0 fatal=0 toner=0-0-0-0 error=0 remain=80,70,60,50 desc=
post 1 Q usb port=USB001 class=240 value=144 cartridge=0-0 fatal=0 toner=0-0-0-0 error=0 remain=80,70,60,50 desc=" \
    "$("$smctl" poll --cycles 2 --ids)"

# A fatal error with code 7, and paper out with value 2.
printf '\377%.0s' $(seq 288) > "$root/record"
printf '\005' | dd of="$root/record" bs=1 seek=4 conv=notrunc 2>/dev/null
printf '\001\000\007\000' | dd of="$root/record" bs=1 seek=54 conv=notrunc 2>/dev/null
expect "fatal error" "result=1 crc=clear class=1 value=0 cartridge=0-0 fatal=7 toner=0-0-0-0 error=0 remain=0,0,0,0 desc={1027}(007)" \
    "$("$smctl" decode "$root/record" --ids)"
printf '\100\000' | dd of="$root/record" bs=1 seek=54 conv=notrunc 2>/dev/null
printf '\002' | dd of="$root/record" bs=1 seek=89 conv=notrunc 2>/dev/null
expect "paper out" "result=1 crc=clear class=64 value=2 cartridge=0-0 fatal=0 toner=0-0-0-0 error=0 remain=0,0,0,0 desc=--" \
    "$("$smctl" decode "$root/record" --ids --printer "My Printer 2")"

expect "languages" 'C:\Windows\System32\VEXO\krm7300\StatusWatchtr.dll
C:\Windows\System32\VEXO\krm7300\StatusWatchenus.dll
C:\Windows\System32\VEXO\krm7300\StatusWatchenus.dll
C:\Windows\System32\VEXO\krm7300\StatusWatchsv.dll
C:\Windows\System32\VEXO\krm7300\StatusWatchesmx.dll
C:\Windows\System32\VEXO\krm7300\StatusWatchko.dll' "$("$smctl" lang 0x041F 0x0C04 0x048D 0x081D 0x540A 0x0812)"

expect "addresses" "010.001.002.003 ip=1 usable=1 host=-
1.2.3 ip=0 usable=1 host=-
255.1.1.1 ip=1 usable=0 host=-
localhost ip=0 usable=1 host=127.0.0.1
127.0.0.9 ip=1 usable=1 host=127.0.0.9" "$("$smctl" addr 010.001.002.003 1.2.3 255.1.1.1 localhost 127.0.0.9)"
# What a pop-up shows: a jam on a PAD panel of a model with its own pictures, and a toner state, under
# the English and the Turkish library.
status=$(echo "$root"/c/Users/*/AppData/Roaming)/VEXO/krm7300
mkdir -p "$status"
printf '[P]\r\nStatus=16\r\nValueCode=1\r\nDISPLAY=3\r\nModel=VEXO KRM7300ADN\r\nCTonerRemain=35\r\nMTonerRemain=35\r\nYTonerRemain=35\r\nKTonerRemain=35\r\n[Q]\r\nStatus=4\r\nTonerStatus=5-0-0-0\r\n' \
    > "$status/StatusWatch.dat"
expect "pop-up refresh" 'printer=P
title={7008}
description={5533}
picture=1558
toner={5000}:35%  {5001}:35%  {5002}:35%  {5003}:35%
printer=Q
title={2847}
description={3010}\n{7010}\n{2003}
picture=1224
toner={5000}:{1012}  {5001}:{1012}  {5002}:{1012}  {5003}:{1012}' "$("$smctl" refresh --ids P Q)"
expect "pop-up toner line in Turkish" 'toner={5000}:%35  {5001}:%35  {5002}:%35  {5003}:%35' \
    "$(PRINTSUITE_LOCALE=uilang=0x041F "$smctl" refresh --ids P | grep toner=)"
echo "smctl: all steps as expected"

#!/bin/sh
# The two-command demo: a fake printer in the background, then aclctl against its queue; checks the
# conversation log and what aclctl prints. Arguments: fakeprinter aclctl.
set -e
fake=$1
aclctl=$2
root=$(mktemp -d)
export PRINTSUITE_ROOT=$root
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$root"' EXIT
"$fake" --queue "ACL Test" --port USB001 --log "$root/conv.log" > "$root/fake.out" &
pid=$!
for i in $(seq 1 200); do grep -q ready "$root/fake.out" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$root/fake.out"

"$aclctl" "ACL Test" GetSleepTime > "$root/get.out"
grep -qx "result=1" "$root/get.out"
grep -qx "sleepTime=15" "$root/get.out"
"$aclctl" "ACL Test" SetLevel 5 | grep -qx "result=1"
"$aclctl" "ACL Test" GetLevel | grep -qx "deviceLevel=5"
"$aclctl" "ACL Test" SetNamedValue OID_PLATFORM_AUTO_SHUTDOWN_TIME 8 | grep -qx "result=1"
"$aclctl" "ACL Test" QueryAutoPowerOff | grep -qx "autoOffTime=8"
"$aclctl" "ACL Test" SetDeviceBlock 0x0001 --send 03000000000000000000000000000000000000000000000000000000 | grep -qx "result=1"
"$aclctl" "ACL Test" GetDeviceBlock | grep -qx "readBlock=030000000000000000000000000000000000000000000000000000"

# Seven operations, seven conversations (the printer logs each once the caller has hung up).
for i in $(seq 1 100); do test "$(wc -l < "$root/conv.log")" -ge 7 && break; sleep 0.02; done
test "$(wc -l < "$root/conv.log")" -eq 7
# The first conversation is GetSleepTime's 59 bytes, exactly.
head -n 1 "$root/conv.log" | grep -qx \
  "1b252d31323334355840504a4c20454e544552204c414e47554147453d41434c0d0a00acff830000000000000000000000001b252d313233343558"
echo "demo ok"

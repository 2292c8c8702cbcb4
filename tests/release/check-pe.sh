#!/bin/sh
# Checks a Windows program as a security reviewer would: DEP and ASLR (with
# the relocations that make ASLR real; high-entropy ASLR on x86_64), the
# stack protector, the version resource, an application manifest that runs
# as the invoker on Windows 7 to 11 and leaves the code page alone, and no
# build time stamp.
#   check-pe.sh OBJDUMP PROGRAM.EXE
set -eu
objdump=$1
exe=$2
status=0
fail() { echo "FAIL: $*"; status=1; }
pass() { echo "ok: $*"; }

headers=$("$objdump" -p "$exe")
for flag in DYNAMIC_BASE NX_COMPAT; do
  echo "$headers" | grep -qw "$flag" && pass "$flag" || fail "no $flag"
done
if echo "$headers" | grep -q 'file format pei-x86-64'; then
  echo "$headers" | grep -qw HIGH_ENTROPY_VA && pass "HIGH_ENTROPY_VA" || fail "no HIGH_ENTROPY_VA"
fi
"$objdump" -h "$exe" | grep -q ' \.reloc ' && pass "relocation section" || fail "no .reloc section"
echo "$headers" | grep -q 'Time/Date.*1970' && pass "no build time stamp" || fail "a build time stamp"
"$objdump" -t "$exe" | grep -q '__stack_chk_fail' && pass "stack protector" || fail "no stack protector"

version=$(strings -el "$exe")
for pair in "FileDescription" "FileVersion=1.0.0" "ProductVersion=1.0.0" "ProductName=matice" \
            "OriginalFilename=matice.exe" "LegalCopyright"; do
  key=${pair%%=*}
  value=${pair#*=}
  [ "$value" = "$pair" ] && value=
  if echo "$version" | grep -qx "$key"; then
    if [ -z "$value" ] || echo "$version" | grep -A1 -x "$key" | tail -n 1 | grep -qx "$value"; then
      pass "version resource $key ${value:+= $value}"
    else
      fail "version resource $key is not $value"
    fi
  else
    fail "no $key in the version resource"
  fi
done

# On x86, RtlCaptureContext finds its caller's caller through its caller's
# frame pointer: every function that calls it must set one up, or the
# failure report crashes where EBP holds no address. The calls go through
# the import table's slot, which the thunk _RtlCaptureContext@4 names.
if echo "$headers" | grep -q 'file format pei-i386'; then
  code=$("$objdump" -d "$exe")
  slot=$(echo "$code" | sed -n '/<_RtlCaptureContext@4>:/{n;s/.*jmp *\*\(0x[0-9a-f]*\).*/\1/p;}')
  callers=$(echo "$code" | awk -v slot="$slot" -v thunk="<_RtlCaptureContext@4>" '
    /^[0-9a-f]+ <.*>:$/ { name = $2; first = ""; second = ""; next }
    first == "" && /\t/ { first = $0; next }
    second == "" && /\t/ { second = $0 }
    slot != "" && /\tcall / && (index($0, "*" slot) || index($0, thunk)) {
      framed = first ~ /push +%ebp/ && second ~ /mov +%esp,%ebp/
      print name, (framed ? "framed" : "unframed")
    }')
  if [ -z "$callers" ]; then
    fail "no call of RtlCaptureContext found"
  elif echo "$callers" | grep -q ' unframed$'; then
    fail "a caller of RtlCaptureContext keeps no frame pointer: $(echo "$callers" | grep unframed)"
  else
    pass "every caller of RtlCaptureContext keeps a frame pointer"
  fi
fi

manifest=$(strings "$exe" | sed -n '/<assembly /,/<\/assembly>/p')
echo "$manifest" | grep -q 'level="asInvoker"' && pass "manifest: asInvoker" || fail "manifest: not asInvoker"
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
          1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  echo "$manifest" | grep -q "$os" && pass "manifest: supportedOS $os" || fail "manifest: no supportedOS $os"
done
echo "$manifest" | grep -q activeCodePage && fail "manifest sets the active code page" || pass "manifest leaves the code page alone"
exit $status

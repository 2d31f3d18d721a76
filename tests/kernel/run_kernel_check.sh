#!/usr/bin/env bash
# The Linux outputs on a real kernel: boots Debian's own kernel under QEMU (software
# emulation, no network device), with this machine's root shared read-only over
# virtio-9p, and runs vm_check.py there against the real uinput outputs of the program.
#
#   run_kernel_check.sh CACHE_DIR PROGRAM SDL_PAD
#
# CACHE_DIR keeps the kernel (fetched with apt-get download, unpacked, never installed)
# and the initramfs between runs. Exits 0 on success, 1 on failure, 77 when the check
# cannot run here (no QEMU, no busybox, no kernel to be had), saying why.
set -euo pipefail

# The machine sees this machine's files at the same places: absolute paths.
cache=$(realpath -m "$1")
program=$(realpath -m "$2")
sdl=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd -P)
limit=${CORVANE_KERNEL_CHECK_SECONDS:-240}

skip() {
  echo "SKIPPED: $*"
  exit 77
}

[ "$(uname -m)" = x86_64 ] || skip "the check boots an x86-64 kernel; this machine is $(uname -m)"
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed (scripts/deps.sh test)"
busybox=$(command -v busybox || true)
{ [ -n "$busybox" ] && ! ldd "$busybox" >/dev/null 2>&1; } ||
  skip "a static busybox is needed for the initramfs (package busybox-static)"
/usr/bin/python3 -c 'import evdev' 2>/dev/null || skip "python3-evdev is not installed (scripts/deps.sh test)"
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
[ -x "$sdl" ] || { echo "no SDL game at $sdl"; exit 1; }

# --- the kernel ------------------------------------------------------------------------
mkdir -p "$cache"
kernel_dir=$(ls -d "$cache"/linux-* 2>/dev/null | tail -n 1 || true)
if [ -z "$kernel_dir" ] || [ ! -e "$kernel_dir/ready" ]; then
  kernel_package() { apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }'; }
  package=$(kernel_package)
  if [ -z "$package" ] && [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq >/dev/null 2>&1 || true
    package=$(kernel_package)
  fi
  [ -n "$package" ] || skip "apt does not know Debian's kernel package here (run apt-get update)"
  download=$(mktemp -d "$cache/download.XXXXXX")
  trap 'rm -rf "$download"' EXIT
  (cd "$download" && apt-get download "$package" >/dev/null 2>&1) ||
    skip "Debian's kernel image $package could not be fetched (no access to the package archive)"
  kernel_dir="$cache/$(echo "$package" | sed 's/^linux-image-/linux-/')"
  rm -rf "$kernel_dir"
  mkdir -p "$kernel_dir"
  # Only the kernel and the modules the check loads.
  dpkg-deb --fsys-tarfile "$download"/*.deb | tar -x -C "$kernel_dir" --wildcards \
    './boot/vmlinuz-*' \
    './lib/modules/*/kernel/drivers/virtio/*' './lib/modules/*/kernel/net/9p/*' './lib/modules/*/kernel/fs/9p/*' \
    './lib/modules/*/kernel/fs/netfs/*' './lib/modules/*/kernel/fs/fscache/*' \
    './lib/modules/*/kernel/drivers/input/*'
  touch "$kernel_dir/ready"
  rm -rf "$download"
  trap - EXIT
fi
vmlinuz=$(ls "$kernel_dir"/boot/vmlinuz-*)
modules=$(ls -d "$kernel_dir"/lib/modules/*)

# --- the initramfs: busybox, the modules in the order they need each other, /init --------
initrd="$kernel_dir/initrd-$(cat "$here/init.sh" "$busybox" | md5sum | cut -c1-12).cpio.gz"
if [ ! -e "$initrd" ]; then
  root=$(mktemp -d)
  mkdir -p "$root/bin" "$root/modules"
  cp "$busybox" "$root/bin/busybox"
  ln -s busybox "$root/bin/sh"
  cp "$here/init.sh" "$root/init"
  chmod +x "$root/init"
  /usr/bin/python3 - "$modules" virtio_pci 9pnet_virtio 9p uinput evdev > "$root/modules/order.paths" <<'EOF'
# Each module after those it needs, from the "depends=" of its .modinfo section.
import os, re, sys
base, wanted = sys.argv[1], sys.argv[2:]
paths = {}
for folder, _, files in os.walk(base):
    for name in files:
        if name.endswith(".ko"):
            paths[name[:-3].replace("-", "_")] = os.path.relpath(os.path.join(folder, name), base)
order = []
def add(name):
    path = paths[name.replace("-", "_")]
    found = re.search(rb"\0depends=([^\0]*)\0", open(os.path.join(base, path), "rb").read())
    for need in filter(None, found.group(1).decode().split(",") if found else []):
        add(need)
    if path not in order:
        order.append(path)
for name in wanted:
    add(name)
print("\n".join(order))
EOF
  while read -r path; do
    cp "$modules/$path" "$root/modules/"
    basename "$path" >> "$root/modules/order"
  done < "$root/modules/order.paths"
  (cd "$root" && find . | "$busybox" cpio -o -H newc 2>/dev/null | gzip -1) > "$initrd.tmp"
  mv "$initrd.tmp" "$initrd"
  rm -rf "$root"
fi

# --- the run -----------------------------------------------------------------------------
# The root, and each folder the check's files are in as a share of its own (the guest
# mounts fresh tmpfs over /tmp, /root, …, which may hold them). QEMU's option lists
# double a comma that belongs to a value.
log=$(mktemp)
job=$(mktemp -d)
trap 'rm -rf "$job"' EXIT
printf '%s\n' "$here/vm_check.py" "$program" "$sdl" > "$job/arguments"
virtfs() { printf 'local,path=%s,mount_tag=%s,security_model=none,readonly=on,multidevs=remap' "${1//,/,,}" "$2"; }
shares=(-virtfs "$(virtfs / hostroot)" -virtfs "$(virtfs "$job" job)")
: > "$job/folders"
n=0
for folder in "$here" "$(dirname "$program")" "$(dirname "$sdl")"; do
  grep -qxF -- "$folder" <(cut -d' ' -f2- "$job/folders") && continue
  [ "$folder" = / ] && continue
  echo "folder$n $folder" >> "$job/folders"
  shares+=(-virtfs "$(virtfs "$folder" "folder$n")")
  n=$((n + 1))
done
SECONDS=0
qemu-system-x86_64 -machine pc -accel tcg -cpu max -smp 1 -m 1024 -nic none -no-reboot \
  -display none -monitor none -serial "file:$log" \
  -kernel "$vmlinuz" -initrd "$initrd" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 random.trust_cpu=on" \
  "${shares[@]}" &
qemu=$!
# QEMU powers off with the machine; past the limit it is ended by its own PID.
for _ in $(seq 1 $((limit * 10))); do
  kill -0 "$qemu" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$qemu" 2>/dev/null; then
  kill "$qemu" 2>/dev/null || true
  sleep 1
  kill -9 "$qemu" 2>/dev/null || true
  echo "the machine did not finish within ${limit} s"
fi
wait "$qemu" 2>/dev/null || true
tr -d '\r' < "$log"
echo "kernel check: the machine ran ${SECONDS} s"
if grep -q '^KERNEL CHECK: PASS' "$log"; then
  rm -f "$log"
  exit 0
fi
rm -f "$log"
exit 1

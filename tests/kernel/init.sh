#!/bin/busybox sh
# /init of the kernel check's initramfs: loads the modules, mounts this machine's root
# (shared read-only over virtio-9p) with fresh tmpfs where programs write, and runs the
# check there as root. Everything goes to the serial console; the machine then powers off.
# The check's own folders (the script's, the programs') come as shares of their own, put
# back at their places over the tmpfs, so that a checkout or a build in /tmp or /root is
# seen too; the share "job" names them (folders, one "TAG PATH" a line) and the check's
# three files (arguments, one a line), so no path has to go through the kernel's command
# line.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
/bin/busybox mkdir -p /proc /sys /dev /host /job
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t sysfs sysfs /sys
/bin/busybox mount -t devtmpfs devtmpfs /dev

say() { echo "kernel-check: $*" > /dev/console; }
finish() {
  /bin/busybox sync
  /bin/busybox poweroff -f
}

for module in $(/bin/busybox cat /modules/order); do
  /bin/busybox insmod "/modules/$module" || say "could not load $module"
done

share() { /bin/busybox mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144,cache=loose "$1" "$2"; }

if ! share hostroot /host || ! share job /job; then
  say "KERNEL CHECK: FAIL: the host's root or the check's job could not be mounted"
  finish
fi
{ read -r check; read -r program; read -r sdl; } < /job/arguments
for dir in tmp run root var/tmp; do
  /bin/busybox mount -t tmpfs tmpfs "/host/$dir" 2>/dev/null
done
while read -r tag path; do
  /bin/busybox mkdir -p "/host$path" 2>/dev/null
  if ! share "$tag" "/host$path"; then
    say "KERNEL CHECK: FAIL: $path could not be mounted"
    finish
  fi
done < /job/folders
/bin/busybox mount -t proc proc /host/proc
/bin/busybox mount -t sysfs sysfs /host/sys
/bin/busybox mount -t devtmpfs devtmpfs /host/dev
/bin/busybox mkdir -p /host/dev/shm /host/dev/pts
/bin/busybox mount -t tmpfs tmpfs /host/dev/shm
/bin/busybox mkdir -p -m 0700 /host/run/user/0
/bin/busybox ip link set lo up 2>/dev/null || /bin/busybox ifconfig lo 127.0.0.1 up

say "running $check"
/bin/busybox chroot /host /usr/bin/env -i PATH="$PATH" HOME=/root LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/user/0 \
  /usr/bin/python3 "$check" "$program" "$sdl" > /dev/console 2>&1
say "check ended with $?"
finish

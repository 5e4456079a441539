#!/bin/sh
# After the package adds or removes the pedal's USB access rule: have udev read its rules again and apply
# them to the devices already plugged in, so that neither a restart nor replugging the pedal is needed.
# Without a running udev (a container, a chroot) there is nothing to reload.
set -e
if command -v udevadm >/dev/null 2>&1; then
    udevadm control --reload-rules || true
    udevadm trigger --subsystem-match=hidraw --subsystem-match=input --subsystem-match=usb || true
fi
exit 0

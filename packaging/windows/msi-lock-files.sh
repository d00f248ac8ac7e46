#!/bin/sh
# What revideved.wxs cannot say to wixl, which has no RemoveFile element: the lock files beside the
# configuration in the Windows directory, which hold no data, go. At install the ostrelfsp.conf.lock
# of earlier versions, which anyone could open; at removal the ostrelfsp.conf.savelock of the saves.
# The configuration and its backups stay, as the package never touches them.
# Usage: msi-lock-files.sh PACKAGE.msi (once, after wixl made it)
set -eu
row() {
  printf "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`) VALUES ('%s', 'Editor', '%s', 'WindowsFolder', %s)" "$1" "$2" "$3"
}
# InstallMode 1: when the component is installed; 2: when it is removed.
msibuild "$1" -q "$(row OldSaveLock ostrelfsp.conf.lock 1)" -q "$(row SaveLock ostrelfsp.conf.savelock 2)"

#!/bin/sh
# Installs the tools that the package and its checks use where they are missing (dpkg-shlibdeps,
# file, lintian, man, zsh), as tools/install_packages.sh installs every step's packages: it never
# asks and never fails, and the checks that need what it could not install skip.
exec sh "$(dirname "$0")/../../tools/install_packages.sh" package

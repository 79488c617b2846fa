#!/usr/bin/env bash
# Installs every Debian and npm package that the build, the demo and the tests
# need. Idempotent and non-interactive; quiet when everything is in place.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# The desktop's proxy settings are read through GIO's GNOME proxy resolver
# (glib-networking; settings in gsettings-desktop-schemas). An automatic
# configuration script runs in glib-pacrunner, a session-bus service, with
# libproxy's JavaScriptCore plugin: out of our process, since that plugin's
# older JavaScriptCore clashes with WebKitGTK 6.0's. Squid and dbus-daemon
# serve the tests; the accessibility bus (at-spi2-core) and its Python
# bindings show the dialogs as a screen reader finds them. The release signs
# with a key on a PKCS#11 token through OpenSSL's pkcs11 engine; SoftHSM is
# the tests' token. The style is held (tools/lint.sh) by the tools
# clang-format, shellcheck and pyflakes3. Cantarell is
# the interface font that the desktop settings name: the page's font list
# finds it instead of falling through to the generic family, as on a desktop.
debs=(
  build-essential cmake pkg-config python3
  libcurl4-openssl-dev libpcre3-dev nlohmann-json3-dev libssl-dev
  libgtk-4-dev libwebkitgtk-6.0-dev
  libgtest-dev googletest
  patchelf librsvg2-bin xdg-utils imagemagick
  clang libclang-rt-14-dev
  xvfb xauth xdotool xclip x11-xserver-utils x11-utils
  osslsigncode openssl softhsm2 libengine-pkcs11-openssl tinyproxy microsocks squid valgrind
  libglib2.0-dev libglib2.0-bin gsettings-desktop-schemas
  glib-networking glib-networking-services libproxy1-plugin-webkit dbus-daemon
  at-spi2-core gir1.2-atspi-2.0 python3-gi fonts-cantarell
  chromium nodejs npm locales
  clang-format shellcheck pyflakes3
)

missing=()
for p in "${debs[@]}"; do
  # nodejs/npm may come from another source; a working command is enough.
  case $p in
    nodejs) command -v node >/dev/null && continue ;;
    npm) command -v npm >/dev/null && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # Packages with services (squid) must not start them: the tests run their
  # own instances, and nothing else should listen on this machine.
  blocker=
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
    chmod 755 /usr/sbin/policy-rc.d
    blocker=1
  fi
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  [ -z "$blocker" ] || rm -f /usr/sbin/policy-rc.d
fi
# A squid service left from an earlier installation is not needed.
if command -v systemctl >/dev/null && systemctl is-enabled squid >/dev/null 2>&1; then
  systemctl disable --now squid >/dev/null 2>&1 || true
fi

# The German and French locales, so that the tests see the labels GTK gives
# the dialogs' buttons on such desktops.
for wanted in de_DE fr_FR; do
  if ! locale -a 2>/dev/null | grep -qix "$wanted.utf-\?8"; then
    sed -i "s/^# *\($wanted\.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -qx "$wanted.UTF-8 UTF-8" /etc/locale.gen || echo "$wanted.UTF-8 UTF-8" >>/etc/locale.gen
    regenerate=1
  fi
done
[ -z "${regenerate:-}" ] || locale-gen >/dev/null

# osslsigncode's report format is what our powershell stand-in reads.
ver=$(osslsigncode --version 2>&1 | head -n1 | grep -o '[0-9]\+\.[0-9]\+' | head -n1 || true)
case $ver in
  2.9*|2.1[0-9]*) ;;
  *) echo "setup: osslsigncode 2.9 or later is required (found '${ver:-none}')" >&2; exit 1 ;;
esac

# npm packages: the DOM library inlined into the page, the webview library,
# the browser driver for the page tests (never downloads a browser) and the
# accessibility checker they run in the page.
if [ ! -f "$here/node_modules/cash-dom/package.json" ] ||
   [ ! -f "$here/node_modules/webview-bun/package.json" ] ||
   [ ! -f "$here/node_modules/playwright-core/package.json" ] ||
   [ ! -f "$here/node_modules/axe-core/package.json" ]; then
  echo "setup: installing npm packages"
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null)
fi

# PowerShell 7 (a .NET tool) is the tests' reference for how PowerShell reads
# the signature check's command and prints its lines. Without a version the
# tool's newest release is taken, which does not install.
pwsh_version=7.6.10
pwsh_path="${HOME:-/root}/.dotnet/tools/pwsh"
# shellcheck disable=SC2016 # PowerShell's variable, for PowerShell to expand
if ! "$pwsh_path" -NoProfile -NonInteractive -Command '$PSVersionTable.PSVersion.ToString()' 2>/dev/null |
     grep -qx "$pwsh_version"; then
  if command -v dotnet >/dev/null; then
    echo "setup: installing PowerShell $pwsh_version"
    dotnet tool uninstall --global PowerShell >/dev/null 2>&1 || true
    dotnet tool install --global PowerShell --version "$pwsh_version" >/dev/null
  else
    # The program and its demo do not need it; the test that does says so.
    echo "setup: no .NET SDK (dotnet): PowerShell $pwsh_version, which the tests use, is not installed" >&2
  fi
fi

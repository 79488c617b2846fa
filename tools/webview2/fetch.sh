#!/usr/bin/env bash
# Fetches the pinned Microsoft.Web.WebView2 package (WebView2.h and the
# loader DLL of each architecture) for the Windows build, checks it against
# the SHA-512 pinned here and leaves it unpacked in <folder>/webview2.
# Quiet and quick when it is in place.
#   tools/webview2/fetch.sh <folder>
# With the .NET SDK the package comes from NuGet through `dotnet restore`.
# Without it, QUILLBOX_WEBVIEW2_NUPKG names a copy of the .nupkg fetched by
# other means; it passes the same check.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: fetch.sh <folder>}
version=1.0.2903.40
sha512=a432d2ae9ca66b7c723865e5c37028c32ed771e05d7896ee919cca2d574f085bf27e79fc3eb08bca5327e9ce39ea36b44dc38e6a5f0875009538d0d153638693
name=microsoft.web.webview2
packages=$out/nuget
unpacked=$packages/$name/$version
nupkg=$unpacked/$name.$version.nupkg
link=$out/webview2

fail() { echo "webview2-fetch: $*" >&2; exit 1; }

checked() {  # file
  [ -f "$1" ] && [ "$(sha512sum "$1" | cut -d' ' -f1)" = "$sha512" ]
}

if [ -f "$unpacked/.quillbox-checked" ] && checked "$nupkg"; then
  ln -sfn "$unpacked" "$link"
  exit 0
fi

mkdir -p "$packages"
if [ -n "${QUILLBOX_WEBVIEW2_NUPKG:-}" ]; then
  checked "$QUILLBOX_WEBVIEW2_NUPKG" ||
    fail "$QUILLBOX_WEBVIEW2_NUPKG is not Microsoft.Web.WebView2 $version (its SHA-512 differs from the pinned one)"
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  cp "$QUILLBOX_WEBVIEW2_NUPKG" "$nupkg"
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$nupkg" "$unpacked"
elif command -v dotnet >/dev/null 2>&1; then
  echo "webview2-fetch: fetching Microsoft.Web.WebView2 $version"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$here/fetch.csproj" "$work/"
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
    dotnet restore "$work/fetch.csproj" --packages "$packages" -p:WebView2Version="$version" \
      --verbosity quiet >"$work/restore.log" 2>&1 ||
    { cat "$work/restore.log" >&2; fail "dotnet restore of Microsoft.Web.WebView2 $version failed"; }
else
  fail "the .NET SDK (dotnet) is needed to fetch Microsoft.Web.WebView2 $version from NuGet;
  without it, download $name.$version.nupkg and name it in QUILLBOX_WEBVIEW2_NUPKG"
fi

checked "$nupkg" ||
  fail "$nupkg does not match the pinned SHA-512 of Microsoft.Web.WebView2 $version; remove $unpacked and try again"
for f in build/native/include/WebView2.h build/native/x86/WebView2Loader.dll build/native/x64/WebView2Loader.dll; do
  [ -f "$unpacked/$f" ] || fail "$unpacked/$f is missing from the package"
done
touch "$unpacked/.quillbox-checked"
ln -sfn "$unpacked" "$link"

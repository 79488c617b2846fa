#!/usr/bin/env bash
# The Windows programs as the maker ships them (docs/release.md).
#
#   tools/release.sh release BUILD   (make release) both programs from the
#       commit checked out, into BUILD/release: quillbox-<version>-x86.exe and
#       -x64.exe, SHA256SUMS of the programs as built, and the build record;
#       signed and verified when signing is configured.
#   tools/release.sh check BUILD     (make release-check) both programs twice,
#       in two folders, and a comparison that names any part that differs.
#   tools/release.sh sign BUILD      (make release-sign) signs the programs of
#       an unsigned release in BUILD/release, as release would have: for a
#       build made without the token, or a signing that failed.
#
# Settings, from the environment:
#   QUILLBOX_WEBVIEW_INSTALLER  the web view runtime's installer the programs
#                               carry (required to build)
#   QUILLBOX_RELEASE_ROOTS      the trusted roots, PEM, for checking the
#                               installer's and our programs' signatures and
#                               timestamps (required)
#   QUILLBOX_INSTALLER_SIGNER   the installer's signer (default
#                               "CN=Microsoft Corporation")
#   QUILLBOX_RELEASE_FOLDER     where the release goes (default BUILD/release,
#                               for check BUILD/release-check)
# Signing, for release and sign (all unset: release leaves the programs
# unsigned):
#   QUILLBOX_SIGN_PKCS12        the key and certificate in a PKCS#12 file, or
#   QUILLBOX_SIGN_PKCS11_MODULE a PKCS#11 module with QUILLBOX_SIGN_KEY (the
#                               key's pkcs11: URI) and QUILLBOX_SIGN_CERTS (the
#                               certificate and its chain, PEM)
#   QUILLBOX_SIGN_PASSWORD_FILE the PKCS#12 password or the token's PIN, in a
#                               file (else asked for on the terminal)
#   QUILLBOX_SIGN_TIMESTAMP_URL the RFC 3161 time-stamping service (required)
#   QUILLBOX_SIGNER             whose signature the programs must carry (default
#                               "CN=tolvane", the signer the program expects of
#                               the maker's setups)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
build=$(mkdir -p "${2:-build}" && cd "${2:-build}" && pwd)
deps=$build/windows-deps
case $mode in release | check | sign) ;; *)
  echo "usage: tools/release.sh release|check|sign BUILD" >&2
  exit 2
  ;;
esac

fail() {
  echo "release: $*" >&2
  exit 1
}
say() { echo "release: $*"; }

checker=$build/quillbox-signature-check
[ -x "$checker" ] || fail "$checker is missing: run make build first"

roots=${QUILLBOX_RELEASE_ROOTS:-}
if [ -z "$roots" ] || [ ! -f "$roots" ]; then
  fail "QUILLBOX_RELEASE_ROOTS must name the trusted roots (PEM)"
fi
roots=$(cd "$(dirname "$roots")" && pwd)/$(basename "$roots")
installer=${QUILLBOX_WEBVIEW_INSTALLER:-}
installer_signer=${QUILLBOX_INSTALLER_SIGNER:-CN=Microsoft Corporation}
if [ "$mode" != sign ]; then
  [ -f "$deps/webview2/build/native/include/WebView2.h" ] || fail "the Windows libraries are missing: run make windows first"
  [ -n "$installer" ] || fail "QUILLBOX_WEBVIEW_INSTALLER must name the web view runtime's installer"
  [ -f "$installer" ] || fail "$installer (QUILLBOX_WEBVIEW_INSTALLER) is no file"
  installer=$(cd "$(dirname "$installer")" && pwd)/$(basename "$installer")
fi

version=$(sed -n 's/.*VALUE "ProductVersion", "\([0-9.]*\)".*/\1/p' "$here/resources/quillbox.rc.in")
[ -n "$version" ] || fail "no ProductVersion in resources/quillbox.rc.in"
commit=$(git -C "$here" rev-parse HEAD)
# Time stamps in anything built are the commit's, never the build's.
SOURCE_DATE_EPOCH=$(git -C "$here" log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH

# osslsigncode's verification, with the roots for the chain and the
# timestamp; its report on standard output.
verify() {  # file
  osslsigncode verify -in "$1" -CAfile "$roots" -TSA-CAfile "$roots" 2>&1
}

# The signer's subject as osslsigncode prints it.
signer_of() {  # report
  sed -n '/^Signer.s certificate:/,/Subject:/s/^[[:space:]]*Subject: //p' <<<"$1" | head -n1
}

# The installer must be the vendor's, signed and unchanged: osslsigncode
# checks the signature against the roots, and the program's own check the
# signer, as it would for a setup.
check_installer() {
  local report verdict
  report=$(verify "$installer") ||
    fail "$installer carries no valid Authenticode signature: $(tail -n1 <<<"$report")"
  verdict=$(AUTHENTICODE_TRUST_FILE=$roots "$checker" "$installer" "$installer_signer") ||
    fail "$installer is not signed by $installer_signer: $verdict"
  installer_subject=$(signer_of "$report")
  say "installer $(basename "$installer") signed by $installer_subject"
}

# The commit's files, with nothing of the working tree's, and the npm
# packages the page embeds.
export_commit() {  # folder
  rm -rf "$1"
  mkdir -p "$1"
  git -C "$here" archive --format=tar HEAD | tar -x -C "$1"
  ln -s "$here/node_modules" "$1/node_modules"
}

build_program() {  # source folder, build folder, architecture
  cmake -S "$1" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-$3.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DQUILLBOX_RELEASE=ON -DQUILLBOX_WEBVIEW_INSTALLER="$installer" -DBUILD_TESTING=OFF \
    -DQUILLBOX_WINDOWS_DEPS="$deps/$3-w64-mingw32" -DQUILLBOX_WEBVIEW2_SDK="$deps/webview2" >/dev/null
  cmake --build "$2" --target quillbox -j "${JOBS:-2}" >/dev/null
}

# Both programs from one export of the commit, into <folder>/<architecture>.
build_both() {  # folder
  export_commit "$1/source"
  local arch
  for arch in x86_64 i686; do
    say "building $arch in $1"
    build_program "$1/source" "$1/$arch" "$arch"
  done
}

# What a program must not carry: a link time other than the commit's, or
# any folder of this machine's.
inspect() {  # program, folders...
  local program=$1 folder time
  shift
  time=$(python3 "$here/tools/pe_image.py" link-time "$program")
  [ "$time" = "$SOURCE_DATE_EPOCH" ] ||
    fail "$program was linked at $time, not at the commit's time $SOURCE_DATE_EPOCH"
  for folder in "$here" "$build" "$@"; do
    if grep -aqF "$folder" "$program"; then
      fail "$program holds the path of $folder: $(grep -aoF "$folder" "$program" | head -n1)"
    fi
  done
}

# The release folder is emptied first: only when it is new, empty, or an
# earlier one (its builds in work/), never a folder of anything else.
fresh_folder() {  # folder
  if [ -d "$1" ] && [ -n "$(ls -A "$1")" ] && [ ! -d "$1/work" ] && [ ! -d "$1/first" ]; then
    fail "$1 holds something else than an earlier release; name an empty folder in QUILLBOX_RELEASE_FOLDER"
  fi
  rm -rf "$1"
  mkdir -p "$1"
}

asset_name() {  # architecture
  case $1 in x86_64) echo "quillbox-$version-x64.exe" ;; i686) echo "quillbox-$version-x86.exe" ;; esac
}

if [ "$mode" = check ]; then
  check_installer
  work=${QUILLBOX_RELEASE_FOLDER:-$build/release-check}
  fresh_folder "$work"
  build_both "$work/first"
  # The second build elsewhere, later, with another time zone, locale and
  # file mode mask: none of them may reach the programs.
  (umask 077 && TZ=Pacific/Chatham LC_ALL=C build_both "$work/second-build-folder")
  differs=0
  for arch in x86_64 i686; do
    inspect "$work/first/$arch/quillbox.exe" "$work"
    inspect "$work/second-build-folder/$arch/quillbox.exe" "$work"
    if result=$(python3 "$here/tools/pe_image.py" compare "$work/first/$arch/quillbox.exe" \
      "$work/second-build-folder/$arch/quillbox.exe"); then
      say "$(asset_name "$arch"): identical in both builds, SHA-256 $(sha256sum <"$work/first/$arch/quillbox.exe" | cut -d' ' -f1)"
    else
      differs=1
      say "$(asset_name "$arch") differs between the builds:"
      echo "  ${result//$'\n'/$'\n'  }"
    fi
  done
  exit $differs
fi

# ---- release and sign -------------------------------------------------------

pkcs12=${QUILLBOX_SIGN_PKCS12:-}
module=${QUILLBOX_SIGN_PKCS11_MODULE:-}
signing=
if [ -n "$pkcs12" ] || [ -n "$module" ]; then
  signing=1
  [ -n "${QUILLBOX_SIGN_TIMESTAMP_URL:-}" ] || fail "QUILLBOX_SIGN_TIMESTAMP_URL must name the time-stamping service"
  if [ -n "$module" ]; then
    if [ -z "${QUILLBOX_SIGN_KEY:-}" ] || [ ! -f "${QUILLBOX_SIGN_CERTS:-}" ]; then
      fail "a PKCS#11 key needs QUILLBOX_SIGN_KEY (its pkcs11: URI) and QUILLBOX_SIGN_CERTS (PEM)"
    fi
  else
    [ -f "$pkcs12" ] || fail "$pkcs12 (QUILLBOX_SIGN_PKCS12) is no file"
  fi
elif [ "$mode" = sign ]; then
  fail "signing needs a key: QUILLBOX_SIGN_PKCS12 or QUILLBOX_SIGN_PKCS11_MODULE"
fi
signer=${QUILLBOX_SIGNER:-CN=tolvane}
out=${QUILLBOX_RELEASE_FOLDER:-$build/release}

# Signs and checks both programs of the release, from the programs as built
# (<folder>/<architecture>/quillbox.exe, or the release's own unsigned ones),
# and only then puts them in place: when one fails, the release stays as it
# was, unsigned, and can be signed again (make release-sign).
sign_programs() {  # folder of the programs as built, or "" for the release's
  local secret key arch name unsigned scratch log report verdict
  # The password or PIN goes to osslsigncode in a file, never as an argument.
  secret=(-askpass)
  if [ -n "${QUILLBOX_SIGN_PASSWORD_FILE:-}" ]; then
    [ -f "$QUILLBOX_SIGN_PASSWORD_FILE" ] || fail "$QUILLBOX_SIGN_PASSWORD_FILE (QUILLBOX_SIGN_PASSWORD_FILE) is no file"
    secret=(-readpass "$QUILLBOX_SIGN_PASSWORD_FILE")
  elif [ ! -t 0 ]; then
    fail "QUILLBOX_SIGN_PASSWORD_FILE must name the file with the password or PIN (no terminal to ask on)"
  fi
  if [ -n "$module" ]; then
    key=(-pkcs11module "$module" -certs "$QUILLBOX_SIGN_CERTS" -key "$QUILLBOX_SIGN_KEY")
  else
    key=(-pkcs12 "$pkcs12")
  fi
  scratch=$(mktemp -d)
  # shellcheck disable=SC2064  # the folder is known now
  trap "rm -rf '$scratch'" EXIT
  for arch in x86_64 i686; do
    name=$(asset_name "$arch")
    unsigned=$out/$name
    [ -z "$1" ] || unsigned=$1/$arch/quillbox.exe
    # Only osslsigncode's last line is shown: nothing else it says is needed.
    log=$(osslsigncode sign "${key[@]}" "${secret[@]}" -h sha256 -n "quillbox" \
      -ts "$QUILLBOX_SIGN_TIMESTAMP_URL" -in "$unsigned" -out "$scratch/$name" 2>&1) ||
      fail "signing $name failed: $(tail -n1 <<<"$log")"
    report=$(verify "$scratch/$name") ||
      fail "$name: osslsigncode does not verify the signature: $(tail -n1 <<<"$report")"
    grep -q '^Timestamp Server Signature verification: ok' <<<"$report" || fail "$name carries no valid timestamp"
    verdict=$(AUTHENTICODE_TRUST_FILE=$roots "$checker" "$scratch/$name" "$signer") ||
      fail "$name: the program's own check refuses it: $verdict"
    # A file of its own each: osslsigncode does not write over one.
    if ! osslsigncode remove-signature -in "$scratch/$name" -out "$scratch/$arch-stripped.exe" >/dev/null 2>&1 ||
      ! cmp -s "$scratch/$arch-stripped.exe" "$unsigned"; then
      fail "$name without its signature is not the program as built"
    fi
    say "$name signed by $(signer_of "$report"), timestamped, verified"
  done
  for arch in x86_64 i686; do
    mv -f "$scratch/$(asset_name "$arch")" "$out/$(asset_name "$arch")"
  done
}

if [ "$mode" = sign ]; then
  # Only the programs SHA256SUMS lists, unchanged since they were built.
  [ -f "$out/SHA256SUMS" ] || fail "$out holds no release to sign (no SHA256SUMS): run make release first"
  for arch in x86_64 i686; do
    name=$(asset_name "$arch")
    listed=$(awk -v name="$name" '$2 == name { print $1 }' "$out/SHA256SUMS")
    if [ ! -f "$out/$name" ] || [ -z "$listed" ] || [ "$(sha256sum <"$out/$name" | cut -d' ' -f1)" != "$listed" ]; then
      fail "$out/$name is not the program SHA256SUMS lists: signed already, or changed since it was built"
    fi
  done
  sign_programs ""
  say "signed $out/$(asset_name i686) and $out/$(asset_name x86_64)"
  exit 0
fi

check_installer
work=$out/work
fresh_folder "$out"
build_both "$work"
for arch in x86_64 i686; do
  inspect "$work/$arch/quillbox.exe" "$work"
  cp "$work/$arch/quillbox.exe" "$out/$(asset_name "$arch")"
done
# The sums are those of the programs as built: what anyone gets by building
# the commit, and what a signed program gives with its signature removed.
(cd "$out" && sha256sum "$(asset_name x86_64)" "$(asset_name i686)" >SHA256SUMS)

# What went into the build, for anyone who wants to build it again.
source_package() {  # name
  local found=("$deps/src/$1"_*.dsc)
  local dsc=${found[0]}
  [ -f "$dsc" ] || fail "no Debian source package of $1 in $deps/src"
  echo "$(basename "$dsc" .dsc | cut -d_ -f2) (Debian source package $(basename "$dsc"), SHA-256 $(sha256sum <"$dsc" | cut -d' ' -f1))"
}
debian_package() {  # name
  echo "$1 $(dpkg-query -W -f='${Version}' "$1")"
}
nupkgs=("$deps"/webview2/*.nupkg)
webview2_nupkg=${nupkgs[0]}
{
  echo "quillbox $version"
  echo "commit: $commit ($(git -C "$here" log -1 --format=%cI HEAD))"
  echo "SOURCE_DATE_EPOCH: $SOURCE_DATE_EPOCH"
  # The compilers name only their major version: the Debian packages say more.
  for arch in x86_64 i686; do
    echo "compiler $arch: $("$arch-w64-mingw32-g++-posix" --version | head -n1)," \
      "Debian package $(debian_package "g++-mingw-w64-${arch//_/-}-posix")"
  done
  echo "binutils: $(x86_64-w64-mingw32-ld --version | head -n1), Debian packages" \
    "$(debian_package binutils-mingw-w64-x86-64) and $(debian_package binutils-mingw-w64-i686)"
  echo "MinGW-w64 runtime: Debian package $(debian_package mingw-w64-common)"
  echo "libcurl: $(source_package curl)"
  echo "PCRE: $(source_package pcre3)"
  echo "WebView2 SDK: $(basename "$webview2_nupkg" .nupkg), SHA-512 $(sha512sum <"$webview2_nupkg" | cut -d' ' -f1)"
  echo "web view runtime installer: $(basename "$installer"), SHA-256 $(sha256sum <"$installer" | cut -d' ' -f1), signed by $installer_subject"
  for arch in x86_64 i686; do
    echo "$(asset_name "$arch") as built: SHA-256 $(sha256sum <"$out/$(asset_name "$arch")" | cut -d' ' -f1)"
  done
} >"$out/quillbox-$version-build.txt"

if [ -z "$signing" ]; then
  say "built $out/$(asset_name i686) and $out/$(asset_name x86_64)"
  say "the programs are UNSIGNED: no signing is configured (QUILLBOX_SIGN_PKCS12 or QUILLBOX_SIGN_PKCS11_MODULE)"
  exit 0
fi
sign_programs "$work"
say "built and signed $out/$(asset_name i686) and $out/$(asset_name x86_64)"

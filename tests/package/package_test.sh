#!/usr/bin/env bash
# The Debian package as Debian's tools and software centres see it. Each command
# is one test; `build` is the fixture that writes the package the others read.
#
#   package_test.sh build OUT CPACK_CONFIG   OUT/vornex7_*.deb, unpacked in OUT/root
#   package_test.sh fields OUT VERSION ENGINE
#       control fields; VERSION is the project's, ENGINE the Qt WebEngine release
#       the program was built with: the package must refuse any other major.minor
#   package_test.sh files OUT                 the file list, owners, modes, documents
#   package_test.sh lintian OUT               Debian's checker: no error, no warning,
#                                             no hardening tag
#   package_test.sh appstream OUT             the AppStream metadata and its desktop entry
set -euo pipefail

cmd=$1
out=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

deb() {
  local debs=("$out"/vornex7_*.deb)
  if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
    echo "expected one package in $out, found: ${debs[*]}" >&2
    exit 1
  fi
  echo "${debs[0]}"
}

case $cmd in
build)
  rm -rf "$out"
  mkdir -p "$out"
  cpack --config "$3" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log" >&2
    exit 1
  }
  dpkg-deb -x "$(deb)" "$out/root"
  ;;

fields)
  version=$3
  engine=$4
  pkg=$(deb)
  field() { dpkg-deb -f "$pkg" "$1"; }
  [[ $(basename "$pkg") == "vornex7_${version}_$(dpkg --print-architecture).deb" ]] ||
    fail "file name $(basename "$pkg")"
  for kv in "Package=vornex7" "Version=$version" "Architecture=$(dpkg --print-architecture)" \
    "Section=web" "Priority=optional" \
    "Maintainer=Vornex7 developers <developers@vornex7.invalid>"; do
    [[ $(field "${kv%%=*}") == "${kv#*=}" ]] || fail "${kv%%=*}: $(field "${kv%%=*}")"
  done
  # The summary, then an extended description whose lines fit 80 columns.
  description=$(field Description)
  [[ $(head -n1 <<<"$description") == "web browser for viewing scanned drawings" ]] ||
    fail "summary: $(head -n1 <<<"$description")"
  (($(wc -l <<<"$description") >= 3)) || fail "no extended description"
  while IFS= read -r line; do
    ((${#line} < 80)) || fail "description line of ${#line} columns: $line"
  done < <(dpkg-deb -I "$pkg" control | sed -n '/^Description:/,$p')

  # The whole Depends is met by this machine, where the program is tested.
  depends=$(field Depends)
  dpkg-checkbuilddeps -d "$depends" /dev/null || fail "Depends not met here: $depends"
  for name in libqt6webenginecore6 libqt6webenginewidgets6 libqt6widgets6 qt6-qpa-plugins \
    libqt6webengine6-data qt6-translations-l10n fonts-noto-cjk xdg-utils; do
    grep -Eq "(^|, )$name( |,|$)" <<<"$depends" || fail "Depends lacks $name: $depends"
  done
  # The engine: every release of the major.minor the program was built with is
  # accepted, every other one refused (the program would exit at start).
  major=${engine%%.*}
  minor=$(cut -d. -f2 <<<"$engine")
  relations=$(tr ',' '\n' <<<"$depends" | sed -n 's/^ *libqt6webenginecore6 *(\(.*\)) *$/\1/p')
  [[ -n $relations ]] || fail "no version bound on libqt6webenginecore6: $depends"
  grep -qx "<< $major.$((minor + 1))~" <<<"$relations" ||
    fail "no upper bound << $major.$((minor + 1))~ on the engine: $relations"
  installed=$(dpkg-query -W -f='${Version}' libqt6webenginecore6)
  cases=(
    "accept $installed"
    "accept $major.$minor.0"
    "accept $major.$minor.0-1"
    "accept $major.$minor.9-final+dfsg-3"
    "refuse $major.$((minor + 1)).0~rc1-1"
    "refuse $major.$((minor + 1)).0-1"
    "refuse $major.$((minor + 2)).1-1"
    "refuse $((major + 1)).0.0-1"
  )
  ((minor > 0)) && cases+=("refuse $major.$((minor - 1)).2-1")
  for c in "${cases[@]}"; do
    want=${c%% *}
    v=${c#* }
    got=accept
    while read -r op bound; do
      dpkg --compare-versions "$v" "$op" "$bound" || got=refuse
    done <<<"$relations"
    [[ $got == "$want" ]] || fail "engine $v: Depends would $got it, expected $want"
  done
  ;;

files)
  pkg=$(deb)
  root=$out/root
  # Exactly these files, owned by root, readable by all, only the program runnable.
  expected="./usr/bin/Vornex7 -rwxr-xr-x
./usr/share/applications/vornex7.desktop -rw-r--r--
./usr/share/doc/vornex7/changelog.gz -rw-r--r--
./usr/share/doc/vornex7/copyright -rw-r--r--
./usr/share/icons/hicolor/128x128/apps/vornex7.png -rw-r--r--
./usr/share/icons/hicolor/16x16/apps/vornex7.png -rw-r--r--
./usr/share/icons/hicolor/256x256/apps/vornex7.png -rw-r--r--
./usr/share/icons/hicolor/32x32/apps/vornex7.png -rw-r--r--
./usr/share/icons/hicolor/48x48/apps/vornex7.png -rw-r--r--
./usr/share/icons/hicolor/64x64/apps/vornex7.png -rw-r--r--
./usr/share/icons/hicolor/scalable/apps/vornex7.svg -rw-r--r--
./usr/share/lintian/overrides/vornex7 -rw-r--r--
./usr/share/metainfo/invalid.vornex7.Vornex7.metainfo.xml -rw-r--r--"
  listing=$(dpkg-deb -c "$pkg")
  files=$(awk '$1 !~ /^d/ {print $6, $1}' <<<"$listing" | sort)
  [[ $files == "$expected" ]] || fail "file list:"$'\n'"$(diff <(echo "$expected") <(echo "$files"))"
  awk '{print $2}' <<<"$listing" | sort -u | grep -vx root/root &&
    fail "entries not owned by root"
  awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print}' <<<"$listing" | grep . &&
    fail "folders not 0755"

  # The copyright file in Debian's machine-readable format, with the licence.
  copyright=$root/usr/share/doc/vornex7/copyright
  head -n1 "$copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not machine-readable: $(head -n1 "$copyright")"
  grep -qx 'License: Expat' "$copyright" || fail "copyright names no licence"
  grep -q 'Permission is hereby granted, free of charge' "$copyright" ||
    fail "copyright lacks the licence text"

  # The changelog, at the highest compression, opens with this version.
  changelog=$root/usr/share/doc/vornex7/changelog.gz
  [[ $(zcat "$changelog" | dpkg-parsechangelog -l - -S Version) == \
    "$(dpkg-deb -f "$pkg" Version)" ]] || fail "changelog's version differs from the package's"
  # gzip's header: no stored name or time, extra flags 2 (best compression).
  [[ $(od -An -tx1 -j3 -N6 "$changelog" | tr -d ' ') == 000000000002 ]] ||
    fail "changelog.gz not made with gzip -9n"

  # The desktop entry names the program and the icon that the package holds.
  entry=$root/usr/share/applications/vornex7.desktop
  desktop-file-validate "$entry" || fail "desktop-file-validate"
  grep -qx 'Exec=Vornex7' "$entry" || fail "desktop entry's Exec"
  grep -qx 'Icon=vornex7' "$entry" || fail "desktop entry's Icon"
  ;;

lintian)
  pkg=$(deb)
  # Information tags too, for the hardening ones (which are information level);
  # the overrides shipped in the package are applied.
  report=$(lintian -I --fail-on error,warning "$pkg" 2>&1) || fail "lintian failed"
  printf '%s\n' "$report"
  grep -E '^[EW]: ' <<<"$report" && fail "lintian errors or warnings"
  grep -E ' hardening-' <<<"$report" && fail "the program lacks hardening"
  ;;

appstream)
  root=$out/root
  metainfo=$root/usr/share/metainfo/invalid.vornex7.Vornex7.metainfo.xml
  appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate"
  # The tree as a software centre's generator reads it: the metainfo with its
  # desktop entry.
  appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
  # Korean and English names and summaries, the release of this package.
  for tag in '<name>' '<name xml:lang="ko">' '<summary>' '<summary xml:lang="ko">' \
    '<launchable type="desktop-id">vornex7.desktop</launchable>' \
    '<content_rating type="oars-1.1"' "<release version=\"$(dpkg-deb -f "$(deb)" Version)\""; do
    grep -qF "$tag" "$metainfo" || fail "metainfo lacks $tag"
  done
  date=$(sed -n 's/.*<release version="[^"]*" date="\([^"]*\)".*/\1/p' "$metainfo")
  stamp=$(zcat "$root/usr/share/doc/vornex7/changelog.gz" | dpkg-parsechangelog -l - -S Timestamp)
  [[ -n $stamp && $date == $(date -u -d "@$stamp" +%F) ]] ||
    fail "release date '$date' is not the changelog's ($stamp)"
  ;;

*)
  echo "unknown command $cmd" >&2
  exit 2
  ;;
esac

((failures == 0))

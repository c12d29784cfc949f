#!/usr/bin/env bash
# Every program, library, plug-in and test of the build loads only shared libraries that resolve and that come
# from a package of scripts/packages.txt or from what those packages depend on (Depends, Pre-Depends). So does
# every file the programs load at run time by name (Qt and GStreamer plug-ins, libwmf's fonts). A fresh machine
# set up by scripts/setup-deps.sh then has them all; recommendations are not installed there.
#   check-packages.sh <build folder> <packages.txt>
set -euo pipefail
build=$(cd "$1" && pwd)
list=$2

arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
lib=/usr/lib/$arch
# Loaded by name at run time, so ldd cannot see them.
runtime_files=(
  "$lib/qt6/plugins/platforms/libqxcb.so"       # Tallyx and Horlan on an X display (or XWayland)
  "$lib/qt6/plugins/platforms/libqoffscreen.so" # the widget tests
  "$lib/qt6/plugins/imageformats/libqsvg.so"
  "$lib/qt6/plugins/iconengines/libqsvgicon.so"
  "$lib/qt6/plugins/imageformats/libqjpeg.so"
  "$lib/qt6/plugins/imageformats/libqico.so"
  "$lib/qt6/plugins/multimedia/libgstreamermediaplugin.so"
  "$lib/gstreamer-1.0/libgstplayback.so"      # playbin
  "$lib/gstreamer-1.0/libgstwavparse.so"      # Horlan's signals
  "$lib/gstreamer-1.0/libgstcdparanoia.so"    # audio CD source
  "$lib/gstreamer-1.0/libgstaudioconvert.so"
  "$lib/gstreamer-1.0/libgstaudioresample.so"
  "$lib/gstreamer-1.0/libgstautodetect.so"
  "$lib/gstreamer-1.0/libgstpulseaudio.so"    # sound on a PulseAudio or PipeWire desktop
  /usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1 # libwmf will not start without its fonts
  /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
  /usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf
)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The allowed packages: the list and everything installed that it depends on, following alternatives and
# virtual packages to whichever installed package provides them.
mapfile -t listed < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$list")
allowed=$(dpkg-query -W -f='${Package}\t${db:Status-Abbrev}\t${Provides}\t${Depends}, ${Pre-Depends}\n' |
  awk -F'\t' -v roots="${listed[*]}" '
    function clean(name) { gsub(/[[:space:]]/, "", name); sub(/:.*/, "", name); return name }
    # The packages a Depends field pulls in. Of alternatives apt installs the first one on a fresh machine,
    # so only the first counts, unless that one is not installed here.
    function names(text, out,    n, groups, i, m, alts, j, pick) {
      gsub(/\([^)]*\)/, "", text); gsub(/\[[^]]*\]/, "", text); gsub(/<[^>]*>/, "", text)
      n = split(text, groups, ",")
      for (i = 1; i <= n; i++) {
        m = split(groups[i], alts, "|")
        pick = clean(alts[1])
        if (!(pick in installed) && !(pick in providers))
          for (j = 2; j <= m; j++)
            if ((clean(alts[j]) in installed) || (clean(alts[j]) in providers)) { pick = clean(alts[j]); break }
        if (pick != "") out[pick] = 1
      }
    }
    function provided(text, out,    n, parts, i) {
      gsub(/\([^)]*\)/, "", text)
      n = split(text, parts, ",")
      for (i = 1; i <= n; i++) if (clean(parts[i]) != "") out[clean(parts[i])] = 1
    }
    $2 ~ /^ii/ {
      installed[$1] = 1; deps[$1] = $4
      delete p; provided($3, p)
      for (v in p) providers[v] = providers[v] " " $1
    }
    END {
      n = split(roots, queue, " ")
      for (head = 1; head <= n; head++) {
        name = queue[head]
        if (name in seen) continue
        seen[name] = 1
        if (name in installed) {
          print name
          delete d; names(deps[name], d)
          for (x in d) queue[++n] = x
        }
        if (name in providers) {
          m = split(providers[name], ps, " ")
          for (i = 1; i <= m; i++) queue[++n] = ps[i]
        }
      }
    }')
declare -A is_allowed
while read -r p; do is_allowed[$p]=1; done <<<"$allowed"
for p in "${listed[@]}"; do
  [ -n "${is_allowed[$p]:-}" ] || fail "package $p of $list is not installed (run scripts/setup-deps.sh)"
done

# Starting a process is slow on these machines: ELF files are told by their first four bytes read here.
is_elf() {
  local magic=""
  IFS= read -r -N 4 magic <"$1" 2>/dev/null || true
  [ "$magic" = $'\x7fELF' ]
}

declare -A needs # library or file -> the first build file that needs it
elves=()
while read -r f; do is_elf "$f" && elves+=("$f"); done < <(
  find "$build" -name CMakeFiles -prune -o -type f \( -perm -u+x -o -name '*.so*' -o -name '*.trn' \) -print)
[ ${#elves[@]} -gt 0 ] || fail "no programs found in $build (build first)"
for f in "${elves[@]}" "${runtime_files[@]}"; do
  [ -e "$f" ] || { fail "$f is missing"; continue; }
  [[ $f == "$build"/* ]] || needs[$f]=${needs[$f]:-"a program at run time"}
  is_elf "$f" || continue
  while read -r name arrow path _; do
    [ "$arrow" = "=>" ] || continue
    if [ "$path" = "not" ]; then
      fail "${f#"$build"/} needs $name, which is not found"
    elif [[ $path != "$build"/* ]]; then
      needs[$path]=${needs[$path]:-${f#"$build"/}}
    fi
  done < <(ldd "$f" 2>/dev/null || true)
done

# The package that owns each file, from dpkg's file lists in one pass. dpkg knows a file by the path it was
# installed under, which after the /usr merge may differ from the one ldd prints.
declare -A owner
paths=("${!needs[@]}")
mapfile -t reals < <(readlink -f "${paths[@]}")
candidates() { printf '%s\n' "$1" "$2" "${1#/usr}" "/usr$1" "${2#/usr}" "/usr$2"; }
while read -r line; do
  package=${line%%.list:*}
  package=${package##*/}
  owner[${line#*.list:}]=${package%%:*}
done < <(grep -HxF -e "$(for i in "${!paths[@]}"; do candidates "${paths[$i]}" "${reals[$i]}"; done | sort -u)" \
  /var/lib/dpkg/info/*.list)

for i in "${!paths[@]}"; do
  path=${paths[$i]}
  package=""
  while read -r candidate; do
    package=${owner[$candidate]:-}
    [ -n "$package" ] && break
  done < <(candidates "$path" "${reals[$i]}")
  if [ -z "$package" ]; then
    fail "$path (needed by ${needs[$path]}) belongs to no package"
  elif [ -z "${is_allowed[$package]:-}" ]; then
    fail "${needs[$path]} needs $path from package $package, which $list neither lists nor depends on: add $package"
  fi
done

[ "$failures" -eq 0 ] || { echo "$failures problem(s)" >&2; exit 1; }
echo "${#elves[@]} built files and ${#runtime_files[@]} run-time files: every library resolves to a listed package"

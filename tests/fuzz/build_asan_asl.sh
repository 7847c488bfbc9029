#!/usr/bin/env bash
# Builds ASL from Debian's source package with AddressSanitizer (and
# UndefinedBehaviorSanitizer), so that the checking harness sees every read
# or write that ASL makes out of bounds, not only the ones that crash:
#
#   tests/fuzz/build_asan_asl.sh OUT_DIR [UNPACKED_SOURCE_DIR]
#
# Without UNPACKED_SOURCE_DIR the source comes from `apt-get source
# libamplsolver` (a bookworm deb-src entry is added when apt has none; this
# needs root). The build follows makefile.u, as Debian's package does: arith.h
# from arithchk.c, stdio1.h from stdio1.h0, details.c from details.c0, then
# the 90 objects of makefile.u's "a =" list, which are exactly those of the
# packaged libamplsolver.a. They are compiled with clang, instrumented, and
# with libFuzzer's coverage (the harness's fuzzer is guided by ASL's own
# branches). Result:
#
#   OUT_DIR/include/   ASL's headers with the generated arith.h and stdio1.h
#   OUT_DIR/lib/libamplsolver-asan.a
#
# SANITIZE overrides the sanitizers (default address,undefined).
set -euo pipefail
out="$(mkdir -p "$1" && cd "$1" && pwd)"
given="${2:-}"
sanitize="${SANITIZE:-address,undefined}"
cc="${CC:-clang}"

fetch_source() {
    local src="$out/source"
    mkdir -p "$src"
    cd "$src"
    if ! ls libamplsolver_*.orig.tar.* >/dev/null 2>&1; then
        if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
            printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
                >/etc/apt/sources.list.d/nlgate-bookworm-src.sources
            apt-get update >/dev/null
        fi
        # The Debian part is small and optional here: the objects come from
        # the original tarball, as in the package.
        apt-get source --download-only libamplsolver >/dev/null 2>&1 || true
    fi
    local orig
    orig="$(ls libamplsolver_*.orig.tar.* | head -1)"
    rm -rf unpacked && mkdir unpacked
    tar -xf "$orig" -C unpacked --strip-components=1
    if ls libamplsolver_*.debian.tar.* >/dev/null 2>&1; then
        tar -xf "$(ls libamplsolver_*.debian.tar.* | head -1)" -C unpacked
        if [ -f unpacked/debian/patches/series ]; then
            (cd unpacked && while read -r p _; do
                case "$p" in ''|'#'*) continue ;; esac
                patch -p1 -s <"debian/patches/$p"
            done <debian/patches/series)
        fi
    fi
    echo "$src/unpacked"
}

if [ -n "$given" ]; then
    rm -rf "$out/source/unpacked" && mkdir -p "$out/source/unpacked"
    cp -R "$given"/. "$out/source/unpacked/"
    rm -rf "$out/source/unpacked/debian/.pc"
    src="$out/source/unpacked"
else
    src="$(fetch_source)"
fi

build="$out/build"
rm -rf "$build" && mkdir -p "$build"
cp -R "$src"/. "$build/"
cd "$build"
rm -f makefile *.o arith.h stdio1.h details.c

flags="-w -g -O1 -fPIC -fno-omit-frame-pointer -fsanitize=$sanitize -fsanitize=fuzzer-no-link"
# ASL's evaluators call through its operator tables by design, and its
# readers shift signed values; those are not faults of a file.
case "$sanitize" in *undefined*) flags="$flags -fno-sanitize=function,shift-base,alignment,pointer-overflow -fno-sanitize-recover=all" ;; esac

# arith.h as makefile.u makes it (uninstrumented: it only prints constants).
"$cc" -c -DASL_NO_FPINITMT fpinit.c
"$cc" arithchk.c fpinit.o -lm -o arithchk
./arithchk >arith.h
rm -f arithchk fpinit.o
cat stdio1.h0 >stdio1.h
sed "s!System_details!$(uname -sm)!" details.c0 >details.c

objects=$(sed -n '/^a = /,/^$/p' makefile.u | grep -o '[A-Za-z0-9_]*\.c' | sed 's/\.c$//')
# mypow's binary powering adds frexp exponents that overflow for huge
# integer powers, and converts a NaN power to an integer: values of the
# point, not faults of the file.
case "$sanitize" in *undefined*) mypow_flags="-fno-sanitize=signed-integer-overflow,float-cast-overflow" ;; *) mypow_flags="" ;; esac
export cc flags mypow_flags
printf '%s\n' $objects | xargs -P 4 -I{} sh -c 'extra=""; [ {} = mypow ] && extra="$mypow_flags"; "$cc" -c $flags $extra {}.c -o {}.o'
rm -f libamplsolver-asan.a
ar rcs libamplsolver-asan.a $(printf '%s.o ' $objects)

mkdir -p "$out/include" "$out/lib"
cp ./*.h ./*.hd "$out/include/"
cp libamplsolver-asan.a "$out/lib/"
echo "$(printf '%s\n' $objects | wc -l) objects, sanitizers: $sanitize" >"$out/lib/BUILD-INFO"
cat "$out/lib/BUILD-INFO"

#!/usr/bin/env python3
"""Writes the toolbox's help pages (help/en_US/<name>.xml, DocBook as Scilab's
help builder takes it) from the header comments of the macros, so that the
pages and head_comments say the same.

A header comment is: one line saying what the macro does; then sections,
each a title line (Syntax, Arguments, Description, Examples, See also) and
its lines indented further. In Arguments, "name: text" starts an entry and
deeper lines continue it; in Description, lines indented deeper than the
section's text are kept as they are (a list, a formula).

  make_help.py            write help/en_US/*.xml
  make_help.py --check    fail if a page differs from what would be written
"""

import html
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MACROS = os.path.join(HERE, "..", "macros")
PAGES = os.path.join(HERE, "en_US")
SECTIONS = ("Syntax", "Arguments", "Description", "Examples", "See also")


def header(path):
    """(name, purpose, {section: [lines without the comment mark]})"""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    name = os.path.basename(path)[:-4]
    comments = []
    for line in lines[1:]:
        m = re.match(r"^\s*//(.*)$", line)
        if not m:
            break
        comments.append(m.group(1)[1:] if m.group(1).startswith(" ") else m.group(1))
    if not comments or not comments[0].strip():
        sys.exit("%s: no header comment" % path)
    sections, current = {}, None
    for line in comments[1:]:
        if line.strip() in SECTIONS and not line.startswith(" "):
            current = line.strip()
            sections[current] = []
        elif current:
            sections[current].append(line)
        elif line.strip():
            sys.exit("%s: text before the first section: %r" % (path, line))
    if "Syntax" not in sections:
        sys.exit("%s: no Syntax section" % path)
    return name, comments[0].strip(), sections


def dedent(lines):
    lines = list(lines)
    while lines and not lines[-1].strip():
        lines.pop()
    while lines and not lines[0].strip():
        lines.pop(0)
    depth = min((len(l) - len(l.lstrip()) for l in lines if l.strip()), default=0)
    return [l[depth:] for l in lines]


def esc(text):
    return html.escape(text, quote=False)


def arguments(lines):
    entries = []
    for line in dedent(lines):
        m = re.match(r"^(\S[^:]*): (.*)$", line)
        if m and not line.startswith(" "):
            entries.append([m.group(1), [m.group(2)]])
        elif entries:
            entries[-1][1].append(line.strip())
    out = ["        <variablelist>"]
    for term, text in entries:
        out += ["            <varlistentry>",
                "                <term>%s</term>" % esc(term),
                "                <listitem>",
                "                    <para>%s</para>" % esc(" ".join(text)),
                "                </listitem>",
                "            </varlistentry>"]
    return out + ["        </variablelist>"]


def description(lines):
    out, para, block = [], [], []

    def flush():
        if para:
            out.append("        <para>%s</para>" % esc(" ".join(para)))
            para.clear()
        if block:
            out.append("        <programlisting>%s</programlisting>" % esc("\n".join(dedent(block))))
            block.clear()

    for line in dedent(lines):
        if not line.strip():
            flush()
        elif line.startswith(" "):
            if para:
                out.append("        <para>%s</para>" % esc(" ".join(para)))
                para.clear()
            block.append(line)
        else:
            if block:
                flush()
            para.append(line.strip())
    flush()
    return out


def page(name, purpose, sections):
    ident = re.sub(r"[^A-Za-z0-9_]", "", name)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Written by help/make_help.py from macros/%s.sci: edit the macro's header. -->" % name,
           '<refentry xmlns="http://docbook.org/ns/docbook" xmlns:xlink="http://www.w3.org/1999/xlink"'
           ' version="5.0-subset Scilab" xml:id="%s" xml:lang="en">' % ident,
           "    <refnamediv>",
           "        <refname>%s</refname>" % esc(name),
           "        <refpurpose>%s</refpurpose>" % esc(purpose),
           "    </refnamediv>",
           "    <refsynopsisdiv>",
           "        <title>Syntax</title>",
           "        <synopsis>%s</synopsis>" % esc("\n".join(dedent(sections["Syntax"]))),
           "    </refsynopsisdiv>"]
    for title, render in (("Arguments", arguments), ("Description", description)):
        if title in sections:
            out += ["    <refsection>", "        <title>%s</title>" % title]
            out += render(sections[title])
            out += ["    </refsection>"]
    if "Examples" in sections:
        out += ["    <refsection>", "        <title>Examples</title>",
                '        <programlisting role="example">%s</programlisting>'
                % esc("\n".join(dedent(sections["Examples"]))),
                "    </refsection>"]
    if "See also" in sections:
        names = [n.strip() for n in " ".join(sections["See also"]).split(",") if n.strip()]
        out += ["    <refsection>", "        <title>See also</title>",
                '        <simplelist type="inline">']
        out += ["            <member>%s</member>" % esc(n) for n in names]
        out += ["        </simplelist>", "    </refsection>"]
    return "\n".join(out + ["</refentry>", ""])


def pages():
    result = {}
    for file in sorted(os.listdir(MACROS)):
        if file.endswith(".sci"):
            name, purpose, sections = header(os.path.join(MACROS, file))
            result[re.sub(r"[^A-Za-z0-9_]", "", name) + ".xml"] = page(name, purpose, sections)
    return result


def main(argv):
    wanted = pages()
    if argv == ["--check"]:
        present = sorted(f for f in os.listdir(PAGES) if f.endswith(".xml"))
        stale = [f for f in present if f not in wanted]
        differ = [f for f, text in wanted.items()
                  if not os.path.exists(os.path.join(PAGES, f))
                  or open(os.path.join(PAGES, f), encoding="utf-8").read() != text]
        if stale or differ:
            sys.exit("help pages out of date (run toolbox/help/make_help.py): %s"
                     % ", ".join(stale + differ))
        print("help: %d pages match the macros' headers" % len(wanted))
        return
    if argv:
        sys.exit(__doc__)
    os.makedirs(PAGES, exist_ok=True)
    for f, text in wanted.items():
        with open(os.path.join(PAGES, f), "w", encoding="utf-8") as out:
            out.write(text)
    print("help: wrote %d pages" % len(wanted))


if __name__ == "__main__":
    main(sys.argv[1:])

#!/bin/sh
# Regenerates the text-file fixtures with iconv. The sample text holds
# e-acute, the euro sign and (for the Unicode forms) a grinning face.
set -e
cd "$(dirname "$0")"
printf 'caf\303\251 \342\202\254 \360\237\230\200\nline 2\n' | iconv -f UTF-8 -t UTF-16LE > utf16le_body.tmp
iconv -f UTF-16LE -t UTF-8 utf16le_body.tmp > utf8.txt
{ printf '\357\273\277'; cat utf8.txt; } > utf8_bom.txt
{ printf '\377\376'; cat utf16le_body.tmp; } > utf16le_bom.txt
rm -f utf16le_body.tmp
printf 'caf\303\251 \342\202\254\nline 2\n' | iconv -f UTF-8 -t WINDOWS-1252 > cp1252.txt
printf 'caf\303\251 \342\202\254\r\nline 2\r\n' | iconv -f UTF-8 -t WINDOWS-1252 > cp1252_crlf.txt
printf 'a\r\nb\r\n' | iconv -f UTF-8 -t UTF-8 > crlf.txt
: > empty.txt
printf '\357\273\277' > bom_only.txt

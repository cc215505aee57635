#!/usr/bin/env python3
"""page_words.py OUTPUT.json LANGUAGE=MERGED.po...: the page's table of words, {"zh-CN": {English:
translation}}, from each language's catalog merged with the sources: the messages of web/ and of
the legend (report/legend.cpp), which the page shows too."""
import json
import os
import re
import sys

PAGE_SOURCES = re.compile(r'^(web/|report/legend\.cpp:)')
ESCAPES = {'n': '\n', 't': '\t', '"': '"', '\\': '\\'}


def unquoted(line):
    body = line[line.index('"') + 1:line.rindex('"')]
    return re.sub(r'\\(.)', lambda escape: ESCAPES[escape.group(1)], body)


def entries(path):
    """Each message of the catalog as (places, msgid, msgstr); obsolete ones left out."""
    places, fields, field = [], {}, None
    with open(path, encoding='utf-8') as catalog:
        for line in list(catalog) + ['']:
            line = line.rstrip('\n')
            if line.startswith('#:'):
                places += line[2:].split()
            elif line.startswith(('msgid ', 'msgstr ', 'msgctxt ')):
                field = line.split(' ', 1)[0]
                fields[field] = unquoted(line)
            elif line.startswith('"') and field:
                fields[field] += unquoted(line)
            elif line.strip() == '' and fields:
                yield places, fields.get('msgid', ''), fields.get('msgstr', '')
                places, fields, field = [], {}, None


def words(path):
    table = {}
    for places, english, translation in entries(path):
        if english and translation and any(PAGE_SOURCES.match(place) for place in places):
            table[english] = translation
    return table


def main():
    output, *languages = sys.argv[1:]
    tables = {}
    for argument in languages:
        language, path = argument.split('=', 1)
        tables[language.replace('_', '-')] = words(path)
    with open(output + '.new', 'w', encoding='utf-8') as out:
        json.dump(tables, out, ensure_ascii=False, sort_keys=True, separators=(',', ':'))
    os.replace(output + '.new', output)


if __name__ == '__main__':
    main()

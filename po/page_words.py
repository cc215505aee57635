#!/usr/bin/env python3
"""page_words.py OUTPUT.json LANGUAGE=MERGED.po...: the page's tables of words, from each language's
catalog merged with the sources: {"zh-CN": {"words": {English: translation}, "sentences": {...}}}.
The words are the messages of web/ and of the legend (report/legend.cpp); the sentences those that
the month's and the explanation's JSON hold in English (report/answer_reason.cpp,
report/punches_that_matter.cpp, host/kq035/explain.cpp), which the page reads back by their
message to show them translated."""
import json
import os
import re
import sys

PAGE_SOURCES = re.compile(r'^(web/|report/legend\.cpp:)')
SENTENCE_SOURCES = re.compile(r'^(report/answer_reason\.cpp|report/punches_that_matter\.cpp|host/kq035/explain\.cpp):')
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


def tables(path):
    words, sentences = {}, {}
    for places, english, translation in entries(path):
        if not english or not translation:
            continue
        if any(PAGE_SOURCES.match(place) for place in places):
            words[english] = translation
        if any(SENTENCE_SOURCES.match(place) for place in places):
            sentences[english] = translation
    return {'words': words, 'sentences': sentences}


def main():
    output, *languages = sys.argv[1:]
    languages_tables = {}
    for argument in languages:
        language, path = argument.split('=', 1)
        languages_tables[language.replace('_', '-')] = tables(path)
    with open(output + '.new', 'w', encoding='utf-8') as out:
        json.dump(languages_tables, out, ensure_ascii=False, sort_keys=True, separators=(',', ':'))
    os.replace(output + '.new', output)


if __name__ == '__main__':
    main()

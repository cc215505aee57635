#!/usr/bin/env python3
"""page_html_messages.py SOURCE_DIR PAGE.html OUTPUT.po: the messages of the page's HTML as a
catalog fragment for xgettext: the text of each element marked data-t, and the attributes that
data-t-attr names (space-separated). Such an element holds its text only, no markup."""
import html.parser
import sys


def po_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"').replace('\n', '\\n') + '"'


class PageMessages(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.messages = []  # (line, text)
        self.open_text = None  # [line, tag, text] of the marked element being read

    def handle_starttag(self, tag, attributes):
        if self.open_text is not None:
            raise SystemExit(f'line {self.getpos()[0]}: a data-t element holds <{tag}>')
        values = dict(attributes)
        line = self.getpos()[0]
        for name in (values.get('data-t-attr') or '').split():
            if not values.get(name):
                raise SystemExit(f'line {line}: data-t-attr names {name}, which <{tag}> lacks')
            self.messages.append((line, values[name]))
        if 'data-t' in values:
            self.open_text = [line, tag, '']

    def handle_data(self, data):
        if self.open_text is not None:
            self.open_text[2] += data

    def handle_endtag(self, tag):
        if self.open_text is not None and tag == self.open_text[1]:
            line, _, text = self.open_text
            if text.strip() == '':
                raise SystemExit(f'line {line}: an empty data-t element')
            self.messages.append((line, text.strip()))
            self.open_text = None


def main():
    source_dir, page, output = sys.argv[1:4]
    parser = PageMessages()
    with open(f'{source_dir}/{page}', encoding='utf-8') as source:
        parser.feed(source.read())
    with open(output, 'w', encoding='utf-8') as out:
        out.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n')
        lines_of = {}
        for line, text in parser.messages:
            lines_of.setdefault(text, []).append(line)
        for text, lines in lines_of.items():
            places = ' '.join(f'{page}:{line}' for line in lines)
            out.write(f'\n#: {places}\nmsgid {po_string(text)}\nmsgstr ""\n')


if __name__ == '__main__':
    main()

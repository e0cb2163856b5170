#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks a file against the rules of the Atom Syndication Format (RFC 4287) that a feed of
entries with links and summaries can break: the feed and every entry have exactly one id, title and
updated; ids are absolute IRIs, unique among the entries; dates are RFC 3339 date-times; there is an
author for the feed or for every entry; an entry without content has a link to the page it stands
for; at most one alternate link per type and language; text constructs are text, html or xhtml;
xml:lang values are language tags.

python3 atom_check.py FEED.xml   -> one line per problem; exit status 0 when there is none."""
import re
import sys
import xml.etree.ElementTree as ET

ATOM = '{http://www.w3.org/2005/Atom}'
XML_LANG = '{http://www.w3.org/XML/1998/namespace}lang'
DATE = re.compile(r'^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$')
IRI = re.compile(r'^[A-Za-z][A-Za-z0-9+.-]*:\S+$')
LANG = re.compile(r'^[A-Za-z]{2,3}(-[A-Za-z0-9]{1,8})*$')


def check(path):
    problems = []
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        return ['not well-formed XML: %s' % e]
    if root.tag != ATOM + 'feed':
        return ['the root element is %s, not an Atom feed' % root.tag]

    def one(element, name, where):
        found = element.findall(ATOM + name)
        if len(found) != 1:
            problems.append('%s has %d %s elements, not one' % (where, len(found), name))
        return found[0] if found else None

    def date(element, name, where):
        for e in element.findall(ATOM + name):
            if not DATE.match((e.text or '').strip()):
                problems.append('%s: %s %r is no RFC 3339 date-time' % (where, name, e.text))

    def text_constructs(element, where):
        for name in ('title', 'subtitle', 'summary', 'rights'):
            for e in element.findall(ATOM + name):
                if e.get('type', 'text') not in ('text', 'html', 'xhtml'):
                    problems.append('%s: %s of type %r' % (where, name, e.get('type')))

    def links(element, where):
        seen = set()
        for link in element.findall(ATOM + 'link'):
            if not link.get('href'):
                problems.append('%s: a link without href' % where)
            if link.get('rel', 'alternate') == 'alternate':
                key = (link.get('type'), link.get('hreflang'))
                if key in seen:
                    problems.append('%s: two alternate links of type %s' % (where, key[0]))
                seen.add(key)
        return seen

    for e in root.iter():
        lang = e.get(XML_LANG)
        if lang is not None and lang != '' and not LANG.match(lang):
            problems.append('xml:lang %r is no language tag' % lang)

    for name in ('id', 'title', 'updated'):
        e = one(root, name, 'the feed')
        if e is not None and name == 'id' and not IRI.match((e.text or '').strip()):
            problems.append('the feed: id %r is no absolute IRI' % e.text)
    date(root, 'updated', 'the feed')
    text_constructs(root, 'the feed')
    links(root, 'the feed')
    for author in root.findall(ATOM + 'author'):
        if author.find(ATOM + 'name') is None:
            problems.append('the feed: an author without a name')
    feed_author = bool(root.findall(ATOM + 'author'))

    ids = {}
    for k, entry in enumerate(root.findall(ATOM + 'entry'), 1):
        where = 'entry %d' % k
        for name in ('id', 'title', 'updated'):
            e = one(entry, name, where)
            if e is not None and name == 'id':
                value = (e.text or '').strip()
                if not IRI.match(value):
                    problems.append('%s: id %r is no absolute IRI' % (where, value))
                if value in ids:
                    problems.append('%s: id %s is also entry %d\'s' % (where, value, ids[value]))
                ids[value] = k
        if len(entry.findall(ATOM + 'published')) > 1:
            problems.append('%s has more than one published' % where)
        date(entry, 'updated', where)
        date(entry, 'published', where)
        text_constructs(entry, where)
        alternates = links(entry, where)
        if entry.find(ATOM + 'content') is None and not alternates:
            problems.append('%s has neither content nor an alternate link' % where)
        if not feed_author and entry.find(ATOM + 'author') is None:
            problems.append('%s has no author, and neither has the feed' % where)
    return problems


if __name__ == '__main__':
    problems = check(sys.argv[1])
    for p in problems:
        print(p)
    print('%s: %d problems' % (sys.argv[1], len(problems)))
    sys.exit(1 if problems else 0)

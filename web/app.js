// The month page: a grid of every employee's days, built from the rows of kq035 serve as they
// are computed, or from the month saved inside the page by kq035 month --format html.
// Every text from the database goes into the page as text (textContent, title), never as markup.
'use strict';

(function () {
  // What each day state looks like, from the tool's legend table inside the page: the same
  // symbols, colours and words as the workbook's.
  const LOOKS = JSON.parse(document.getElementById('kq-looks').textContent);
  const DAY_LOOKS = new Map(LOOKS.days.map((look) => [look.name, look]));

  // ---- the reader's language ----

  // The page's words: English here and in index.html, each other language's from the tool's
  // message catalogs, put inside the page when the tool is built. The language is the address's
  // lang=, else the one <html lang> names (the browser's, or the tool's for a saved page).
  const WORDS = JSON.parse(document.getElementById('kq-words').textContent);
  const LANGUAGE = languageOf(new URLSearchParams(window.location.search).get('lang') || document.documentElement.lang);
  const TABLES = WORDS[LANGUAGE] || { words: {}, sentences: {} };
  const TRANSLATIONS = TABLES.words;

  function languageOf(tag) {
    return /^zh([-_]|$)/i.test(tag || '') ? 'zh-CN' : 'en';
  }

  function t(english) {
    return Object.prototype.hasOwnProperty.call(TRANSLATIONS, english) ? TRANSLATIONS[english] : english;
  }

  // Marks a text for the catalog that is translated where it is shown, through t().
  function N_(english) {
    return english;
  }

  // The message with its {name} placeholders filled from `values`; {name:02} pads with zeros.
  function tf(english, values) {
    return t(english).replace(/\{([a-z_]+)(?::0?(\d+))?\}/g, (whole, name, width) =>
      (width ? String(values[name]).padStart(Number(width), '0') : String(values[name])));
  }

  // What the month's and the explanation's JSON say in words (a reason, a day's notes) is English,
  // for the scripts that read it. Each such sentence is made from a message of the catalog: read
  // back by that message, it is made again from the translation, its values translated in turn
  // ("the server refused a statement {phase}" holds "after the rules of {kind}").
  // A message is read back only where its words tell where each value ends: words around them,
  // never two values side by side; the most specific message first.
  const SENTENCES = Object.keys(TABLES.sentences)
    .filter((english) => /\{[a-z_]+\}/.test(english) && !/\}\{/.test(english) && /[a-z]/i.test(english.replace(/\{[a-z_]+\}/g, '')))
    .map((english) => sentencePattern(english))
    .sort((a, b) => b.literal - a.literal);

  function sentencePattern(english) {
    const parts = english.split(/\{([a-z_]+)\}/);
    const names = parts.filter((part, index) => index % 2 === 1);
    const source = parts.map((part, index) => (index % 2 === 1 ? '(.+?)' : part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
    const literal = parts.filter((part, index) => index % 2 === 0).join('').length;
    return { english, names, literal, pattern: new RegExp('^' + source.join('') + '$', 's') };
  }

  function sentence(text) {
    if (typeof text !== 'string' || text === '') return text;
    if (/^\d{4}-\d{2}-\d{2}$/.test(text)) return readerDate(text);
    if (Object.prototype.hasOwnProperty.call(TABLES.sentences, text)) return TABLES.sentences[text];
    for (const { english, names, pattern } of SENTENCES) {
      const match = pattern.exec(text);
      if (!match) continue;
      const values = {};
      names.forEach((name, index) => {
        values[name] = sentence(match[index + 1]);
      });
      return TABLES.sentences[english].replace(/\{([a-z_]+)\}/g, (whole, name) => values[name]);
    }
    return text;
  }

  // TRANSLATORS: weekdays as the heads of a month's day columns, Sunday first.
  const WEEKDAYS = [t('Sun'), t('Mon'), t('Tue'), t('Wed'), t('Thu'), t('Fri'), t('Sat')];
  // TRANSLATORS: months as the heads of a year's columns.
  const MONTHS = [t('Jan'), t('Feb'), t('Mar'), t('Apr'), t('May'), t('Jun'), t('Jul'), t('Aug'), t('Sep'), t('Oct'),
    t('Nov'), t('Dec')];
  const ROW_COLUMNS = ['answer', 'kind', 'missed', 'late', 'early'];

  const state = {
    from: '', to: '', dates: [], total: 0, embedded: false, store: null, view: null, order: [], sorted: false,
    active: { index: -1, column: 0 }, renderQueued: false,
  };

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }

  function byId(id) {
    return document.getElementById(id);
  }

  // A day as the reader writes it: 2007-01-05, 2007年1月5日.
  function readerDate(text) {
    const [year, month, day] = text.split('-').map(Number);
    return tf('{year:04}-{month:02}-{day:02}', { year, month, day });
  }

  // "2007-01-04 08:00" as the reader writes it: 2007年1月4日 08:00.
  function readerDateTime(text) {
    return /^\d{4}-\d{2}-\d{2}/.test(text || '') ? readerDate(text.slice(0, 10)) + text.slice(10) : text;
  }

  // A month as the reader writes it: 2007-01, 2007年1月.
  function readerMonth(text) {
    const [year, month] = text.split('-').map(Number);
    // TRANSLATORS: a month; the zeros are padding, e.g. 2007-01.
    return tf('{year:04}-{month:02}', { year, month });
  }

  // The words of index.html: the texts marked data-t, the attributes data-t-attr names.
  function translatePage() {
    document.documentElement.lang = LANGUAGE;
    for (const node of document.querySelectorAll('[data-t]')) node.textContent = t(node.textContent.trim());
    for (const node of document.querySelectorAll('[data-t-attr]')) {
      for (const name of node.dataset.tAttr.split(' ')) node.setAttribute(name, t(node.getAttribute(name)));
    }
  }

  // The switch keeps the rest of the address: the link opens the same month and employee.
  function offerLanguages() {
    const aim = (link) => {
      const query = new URLSearchParams(window.location.search);
      query.set('lang', link.dataset.language);
      link.href = window.location.pathname + '?' + query.toString() + window.location.hash;
    };
    for (const link of document.querySelectorAll('#languages [data-language]')) {
      if (link.dataset.language === LANGUAGE) link.setAttribute('aria-current', 'true');
      aim(link);
      link.addEventListener('click', () => aim(link));
    }
  }

  // ---- the period ----

  function pad(number) {
    return String(number).padStart(2, '0');
  }

  function isoDate(date) {
    return date.getUTCFullYear() + '-' + pad(date.getUTCMonth() + 1) + '-' + pad(date.getUTCDate());
  }

  function utcDate(text) {
    const [year, month, day] = text.split('-').map(Number);
    return new Date(Date.UTC(year, month - 1, day));
  }

  function datesOf(from, to) {
    const dates = [];
    for (let day = utcDate(from); isoDate(day) <= to && dates.length < 400; day.setUTCDate(day.getUTCDate() + 1)) {
      dates.push(isoDate(day));
    }
    return dates;
  }

  function monthPeriod(month) {
    const [year, number] = month.split('-').map(Number);
    const last = new Date(Date.UTC(year, number, 0));
    return { from: month + '-01', to: isoDate(last) };
  }

  function periodOfAddress() {
    const query = new URLSearchParams(window.location.search);
    const month = query.get('month');
    const from = query.get('from');
    const to = query.get('to');
    if (/^\d{4}-\d{2}-\d{2}$/.test(from || '') && /^\d{4}-\d{2}-\d{2}$/.test(to || '')) return { from, to, month: '' };
    if (/^\d{4}-(0[1-9]|1[0-2])$/.test(month || '')) return Object.assign(monthPeriod(month), { month });
    const today = new Date();
    const current = today.getFullYear() + '-' + pad(today.getMonth() + 1);
    return Object.assign(monthPeriod(current), { month: current });
  }

  function periodQuery() {
    return 'from=' + encodeURIComponent(state.from) + '&to=' + encodeURIComponent(state.to);
  }

  // ---- the month's rows, as columns ----

  // Every employee's fields in arrays by row number, and the days in typed arrays of rows × days:
  // a month of 100,000 employees stays a few tens of megabytes, however it arrived.
  const DAY_FIELDS = ['expected', 'actual', 'missing', 'late', 'early'];

  function newStore(dates) {
    const store = {
      dates, dayCount: dates.length, dateColumn: new Map(dates.map((date, column) => [date, column])),
      count: 0, capacity: 0, employee: [], key: [], answer: [], kind: [], failure: [], missed: [], late: [], early: [],
      rows: [], words: [''], wordCode: new Map([['', 0]]), shifts: [''], shiftCode: new Map([['', 0]]),
      dayWord: new Uint8Array(0), dayShift: new Uint32Array(0), days: {},
    };
    for (const field of DAY_FIELDS) store.days[field] = new Uint16Array(0);
    return store;
  }

  function grow(store, wanted) {
    if (wanted <= store.capacity) return;
    const capacity = Math.max(wanted, store.capacity * 2, 256);
    const size = capacity * store.dayCount;
    const larger = (old, Type) => {
      const array = new Type(size);
      array.set(old);
      return array;
    };
    store.dayWord = larger(store.dayWord, Uint8Array);
    store.dayShift = larger(store.dayShift, Uint32Array);
    for (const field of DAY_FIELDS) store.days[field] = larger(store.days[field], Uint16Array);
    store.capacity = capacity;
  }

  function codeOf(list, codes, text) {
    let code = codes.get(text);
    if (code === undefined) {
      code = list.length;
      list.push(text);
      codes.set(text, code);
    }
    return code;
  }

  function numberOrBlank(value) {
    return typeof value === 'number' ? value : '';
  }

  function addFields(store, row) {
    store.employee.push(row.employee);
    store.key.push(row.key);
    store.answer.push(row.answer);
    store.kind.push(kindOf(row));
    store.failure.push(row.failure || '');
    store.missed.push(numberOrBlank(row.missed));
    store.late.push(numberOrBlank(row.late));
    store.early.push(numberOrBlank(row.early));
  }

  function setDay(store, index, day) {
    const column = store.dateColumn.get(day.date);
    if (column === undefined) return;
    const at = index * store.dayCount + column;
    // Word code 0 is a day that the row does not hold.
    store.dayWord[at] = 1 + codeOf(store.words, store.wordCode, String(day.status));
    store.dayShift[at] = codeOf(store.shifts, store.shiftCode, day.shift || '');
    for (const field of DAY_FIELDS) store.days[field][at] = Math.min(65535, Math.max(0, day[field] || 0));
  }

  // A row as the server sends it (the month's JSON of one employee). The saved page keeps no
  // row: it decodes the employee's own JSON again when the employee is opened.
  function addRow(store, row, keep) {
    grow(store, store.count + 1);
    const index = store.count;
    addFields(store, row);
    store.rows.push(keep ? row : null);
    for (const day of row.days || []) setDay(store, index, day);
    store.count += 1;
    return index;
  }

  function dayOf(store, index, column) {
    const at = index * store.dayCount + column;
    const word = store.dayWord[at];
    if (word === 0) return null;
    const day = { date: store.dates[column], status: store.words[word - 1], shift: store.shifts[store.dayShift[at]] };
    for (const field of DAY_FIELDS) day[field] = store.days[field][at];
    return day;
  }

  function rowOf(store, index) {
    return {
      index, employee: store.employee[index], key: store.key[index], answer: store.answer[index], kind: store.kind[index],
      failure: store.failure[index], missed: store.missed[index], late: store.late[index], early: store.early[index],
    };
  }

  function kindOf(row) {
    return row.kind || row.status || '';
  }

  function dayStatus(day, kind) {
    if (kind === 'failed') return 'failed';
    if (day.status === 'complete' && (day.late > 0 || day.early > 0)) return 'late_or_early';
    return DAY_LOOKS.has(day.status) ? day.status : 'not_walked';
  }

  // The state's symbol, the number of missing punches, then L and E, as the workbook writes it.
  function daySymbol(day, status) {
    const look = DAY_LOOKS.get(status);
    return look.symbol + (look.counts_missing ? String(day.missing) : '') +
      (look.marks_late_early && day.late > 0 ? 'L' : '') + (look.marks_late_early && day.early > 0 ? 'E' : '');
  }

  // "2007-01-05: every expected punch"
  function dayMeaning(date, status) {
    return tf('{date}: {meaning}', { date: readerDate(date), meaning: t(DAY_LOOKS.get(status).meaning) });
  }

  function dayTooltip(day, status) {
    const lines = [dayMeaning(day.date, status)];
    if (day.shift) lines.push(tf('shift {shift}', { shift: day.shift }));
    if (day.status === 'complete' || day.status === 'missing') {
      lines.push(tf('expected punches {expected}, actual {actual}', { expected: day.expected, actual: day.actual }));
      if (day.missing > 0) lines.push(tf('{count} missing', { count: day.missing }));
    }
    if (day.late > 0) lines.push(tf('{count} late', { count: day.late }));
    if (day.early > 0) lines.push(tf('{count} early', { count: day.early }));
    return lines.join('\n');
  }

  // ---- the grid: only the rows and day columns in sight are in the document ----

  const ROW_HEIGHT = 20;
  const ROW_OVERSCAN = 10;
  const COLUMN_OVERSCAN = 4;
  // Printed, the grid holds every row up to this many; a longer grid prints the rows in sight.
  const PRINT_ALL_LIMIT = 2000;
  const COLUMN_WIDTHS = { id: 120, answer: 72, kind: 86, missed: 50, late: 40, early: 44, day: 30 };

  function cell(className, text) {
    const node = element('span', className, text);
    node.setAttribute('role', 'gridcell');
    return node;
  }

  function columnCount(view) {
    return view.fixed.length + view.virtualCount;
  }

  function fixedWidth(view) {
    return view.fixed.reduce((sum, column) => sum + column.width, 0);
  }

  function columnLeft(view, column) {
    if (column >= view.fixed.length) return fixedWidth(view) + (column - view.fixed.length) * view.virtualWidth;
    return view.fixed.slice(0, column).reduce((sum, fixed) => sum + fixed.width, 0);
  }

  function columnWidth(view, column) {
    return column < view.fixed.length ? view.fixed[column].width : view.virtualWidth;
  }

  function showView(view) {
    state.view = view;
    const grid = byId('grid');
    grid.style.width = (fixedWidth(view) + view.virtualCount * view.virtualWidth) + 'px';
    grid.setAttribute('aria-colcount', String(columnCount(view)));
    byId('grid-body').replaceChildren();
    state.active = { index: -1, column: 0 };
    reorder();
  }

  // The rows in sight and a few around them, as positions in the order shown.
  function wantedRows() {
    const count = state.order.length;
    if (state.printing) return [0, Math.min(count, PRINT_ALL_LIMIT) - 1];
    const frame = byId('grid-frame');
    const top = frame.scrollTop - byId('grid-body').offsetTop;
    return [Math.max(0, Math.floor(top / ROW_HEIGHT) - ROW_OVERSCAN),
      Math.min(count - 1, Math.ceil((top + frame.clientHeight) / ROW_HEIGHT) + ROW_OVERSCAN)];
  }

  // The virtual (day) columns in sight and a few around them.
  function wantedColumns(view) {
    if (state.printing) return [0, view.virtualCount - 1];
    const frame = byId('grid-frame');
    const left = frame.scrollLeft - fixedWidth(view);
    return [Math.max(0, Math.floor(left / view.virtualWidth) - COLUMN_OVERSCAN),
      Math.min(view.virtualCount - 1, Math.ceil((left + frame.clientWidth) / view.virtualWidth) + COLUMN_OVERSCAN)];
  }

  function cellElement(view, index, column) {
    const node = view.cell(index, column);
    node.setAttribute('aria-colindex', String(column + 1));
    node.kqColumn = column;
    if (state.active.index === index && state.active.column === column) node.tabIndex = 0;
    return node;
  }

  function rowElement(view, position, index, first, last) {
    const line = element('div');
    view.describeRow(line, index);
    line.setAttribute('role', 'row');
    line.setAttribute('aria-rowindex', String(position + 2));
    line.style.top = position * ROW_HEIGHT + 'px';
    line.kq = { position, index, first, last };
    for (let column = 0; column < view.fixed.length; column += 1) line.append(cellElement(view, index, column));
    for (let column = first; column <= last; column += 1) {
      const node = cellElement(view, index, view.fixed.length + column);
      if (column === first && first > 0) node.style.marginLeft = first * view.virtualWidth + 'px';
      line.append(node);
    }
    return line;
  }

  function removeAndNext(line) {
    const next = line.nextElementSibling;
    line.remove();
    return next;
  }

  // The rows wanted, in the order of their positions; the row with the keyboard's cell always,
  // with that cell, so that Tab finds it and scrolling does not take the focus away.
  function rowsToShow(view) {
    const [firstRow, lastRow] = wantedRows();
    const [first, last] = wantedColumns(view);
    const rows = [];
    for (let position = firstRow; position <= lastRow; position += 1) rows.push(position);
    const active = state.positionOf ? state.positionOf[state.active.index] : -1;
    if (active >= 0 && (active < firstRow || active > lastRow)) {
      rows.push(active);
      rows.sort((a, b) => a - b);
    }
    const activeColumn = state.active.column - view.fixed.length;
    return rows.map((position) => {
      const index = state.order[position];
      const widened = index === state.active.index && activeColumn >= 0;
      return { position, index, first: widened ? Math.min(first, activeColumn) : first,
        last: widened ? Math.max(last, activeColumn) : last };
    });
  }

  function render() {
    state.renderQueued = false;
    const view = state.view;
    if (!view) return;
    const body = byId('grid-body');
    body.style.height = state.order.length * ROW_HEIGHT + 'px';
    byId('grid').setAttribute('aria-rowcount', String(state.order.length + 1));
    const hadFocus = body.contains(document.activeElement);
    let line = body.firstElementChild;
    for (const wanted of rowsToShow(view)) {
      while (line && line.kq.position < wanted.position) line = removeAndNext(line);
      const kept = line && line.kq.position === wanted.position && line.kq.index === wanted.index &&
        line.kq.first === wanted.first && line.kq.last === wanted.last;
      if (kept) {
        line = line.nextElementSibling;
        continue;
      }
      if (line && line.kq.position === wanted.position) line = removeAndNext(line);
      body.insertBefore(rowElement(view, wanted.position, wanted.index, wanted.first, wanted.last), line);
    }
    while (line) line = removeAndNext(line);
    if (hadFocus && !body.contains(document.activeElement)) focusActive();
    if (state.order.length > 0 && !document.body.dataset.firstRowsMs) {
      window.requestAnimationFrame(() => {
        document.body.dataset.firstRowsMs = String(Math.round(performance.now()));
      });
    }
  }

  function queueRender() {
    if (state.renderQueued) return;
    state.renderQueued = true;
    window.requestAnimationFrame(() => {
      if (state.reorderQueued) reorder();
      else render();
      showProgress();
    });
  }

  function printing(now) {
    if (state.printing === now) return;
    state.printing = now;
    document.body.classList.toggle('printing', now);
    render();
  }

  // ---- sorting and filtering ----

  function answerKey(store, index) {
    const score = Number(store.answer[index]);
    return store.kind[index] === 'score' && Number.isFinite(score) ? score : -Infinity;
  }

  // The rows shown, in the order shown: those whose id holds the filter's text, sorted by the
  // chosen column (highest first, then by id) or in the month's own order.
  function shownOrder() {
    const view = state.view;
    const count = view.count();
    if (!view.filterable) return Array.from({ length: count }, (_, index) => index);
    const store = state.store;
    const filter = byId('filter').value.trim().toLowerCase();
    const order = [];
    for (let index = 0; index < count; index += 1) {
      if (filter === '' || store.employee[index].toLowerCase().includes(filter)) order.push(index);
    }
    const key = byId('sort').value;
    if (key === 'employee') return order;
    const values = new Float64Array(count);
    for (const index of order) values[index] = key === 'answer' ? answerKey(store, index) : store[key][index] || 0;
    const employees = store.employee;
    return order.sort((a, b) => values[b] - values[a] || (employees[a] < employees[b] ? -1 : 1));
  }

  function reorder() {
    state.reorderQueued = false;
    state.order = shownOrder();
    state.positionOf = new Int32Array(state.view.count()).fill(-1);
    state.order.forEach((index, position) => { state.positionOf[index] = position; });
    if (state.order.length > 0 && !(state.positionOf[state.active.index] >= 0)) {
      state.active = { index: state.order[0], column: 0 };
    }
    render();
  }

  function queueReorder() {
    state.reorderQueued = true;
    queueRender();
  }

  // ---- the grid from the keyboard ----

  // One cell of the grid takes Tab (the roving tabindex); arrow keys, Home and End move it among
  // the rows shown, Enter or Space opens the row's explanation.
  function activeCell() {
    for (const line of byId('grid-body').children) {
      if (line.kq.index !== state.active.index) continue;
      for (const node of line.children) if (node.kqColumn === state.active.column) return node;
    }
    return null;
  }

  function describeCell(node) {
    const line = node.parentElement;
    if (!line || !line.kq || node.getAttribute('aria-label')) return;
    const label = state.view.label(line.kq.index, node.kqColumn);
    if (label) node.setAttribute('aria-label', label);
  }

  function focusActive() {
    const node = activeCell();
    if (!node) return;
    node.tabIndex = 0;
    describeCell(node);
    node.focus();
  }

  // Scrolls the grid so that the cell is in sight below the head and right of the ids.
  function revealCell(position, column) {
    const frame = byId('grid-frame');
    const headHeight = byId('grid-head').offsetHeight;
    const top = byId('grid-body').offsetTop + position * ROW_HEIGHT;
    if (top - headHeight < frame.scrollTop) frame.scrollTop = top - headHeight;
    else if (top + ROW_HEIGHT > frame.scrollTop + frame.clientHeight) frame.scrollTop = top + ROW_HEIGHT - frame.clientHeight;
    if (column === 0) return;
    const view = state.view;
    const left = columnLeft(view, column);
    const idWidth = view.fixed[0].width;
    if (left - idWidth < frame.scrollLeft) frame.scrollLeft = left - idWidth;
    else if (left + columnWidth(view, column) > frame.scrollLeft + frame.clientWidth) {
      frame.scrollLeft = left + columnWidth(view, column) - frame.clientWidth;
    }
  }

  function focusCell(position, column) {
    const previous = activeCell();
    if (previous) previous.tabIndex = -1;
    state.active = { index: state.order[position], column };
    revealCell(position, column);
    render();
    focusActive();
  }

  function gridKey(event) {
    const node = event.target.closest('[aria-colindex]');
    const line = node && node.parentElement;
    if (!line || !line.kq) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      state.view.open(line.kq.index, true);
      return;
    }
    const { position } = line.kq;
    const column = node.kqColumn;
    const lastRow = state.order.length - 1;
    const lastColumn = columnCount(state.view) - 1;
    const target = {
      ArrowRight: [position, column + 1],
      ArrowLeft: [position, column - 1],
      ArrowDown: [position + 1, column],
      ArrowUp: [position - 1, column],
      Home: event.ctrlKey ? [0, 0] : [position, 0],
      End: event.ctrlKey ? [lastRow, lastColumn] : [position, lastColumn],
      PageDown: [Math.min(lastRow, position + 20), column],
      PageUp: [Math.max(0, position - 20), column],
    }[event.key];
    if (!target) return;
    event.preventDefault();
    const [row, to] = target;
    if (row >= 0 && row <= lastRow && to >= 0 && to <= lastColumn) focusCell(row, to);
  }

  // ---- the month's grid ----

  function headCell(name, text, className) {
    const node = element('span', 'c-' + name + (className ? ' ' + className : ''), text);
    node.setAttribute('role', 'columnheader');
    return node;
  }

  function setHead(cells) {
    cells.forEach((node, column) => node.setAttribute('aria-colindex', String(column + 1)));
    const head = byId('grid-head');
    head.setAttribute('aria-rowindex', '1');
    head.replaceChildren(...cells);
  }

  function buildHead() {
    const cells = [headCell('id', t('employee'))];
    // TRANSLATORS: heads of the grid's columns (kind: the answer's kind).
    const heads = { answer: t('answer'), kind: t('kind'), missed: t('missed'), late: t('late'), early: t('early') };
    for (const column of ROW_COLUMNS) cells.push(headCell(column, heads[column]));
    // Over more than one month, each month's name heads its first day.
    const months = new Set(state.dates.map((date) => date.slice(0, 7))).size;
    for (const [index, date] of state.dates.entries()) {
      const weekday = utcDate(date).getUTCDay();
      const first = months > 1 && (index === 0 || date.endsWith('-01'));
      const number = first ? MONTHS[Number(date.slice(5, 7)) - 1] : date.slice(8);
      const node = headCell('day', number + '\n' + WEEKDAYS[weekday],
        (weekday === 0 || weekday === 6 ? 'weekend' : '') + (first ? ' month-start' : ''));
      node.title = readerDate(date);
      node.setAttribute('aria-label', WEEKDAYS[weekday] + ' ' + readerDate(date));
      cells.push(node);
    }
    setHead(cells);
  }

  function monthView(store) {
    const fixed = [{ width: COLUMN_WIDTHS.id }, ...ROW_COLUMNS.map((name) => ({ width: COLUMN_WIDTHS[name] }))];
    const dayAt = (index, column) => dayOf(store, index, column - fixed.length);
    return {
      fixed, virtualCount: store.dayCount, virtualWidth: COLUMN_WIDTHS.day, filterable: true,
      count: () => store.count,
      describeRow(line, index) {
        line.className = 'grid-row kind-' + store.kind[index];
        line.dataset.employee = store.employee[index];
        line.dataset.key = store.key[index];
        line.dataset.answer = store.answer[index];
        if (store.failure[index]) line.title = tf('could not be scored: {reason}', { reason: sentence(store.failure[index]) });
      },
      cell(index, column) {
        if (column === 0) {
          const id = element('span', 'c-id', store.employee[index]);
          id.setAttribute('role', 'rowheader');
          id.title = store.employee[index];
          return id;
        }
        if (column < fixed.length) {
          const name = ROW_COLUMNS[column - 1];
          return cell('c-' + name, name === 'kind' ? t(store.kind[index]) : store[name][index]);
        }
        const node = cell('c-day');
        node.dataset.day = store.dates[column - fixed.length];
        const day = dayAt(index, column);
        const kind = store.kind[index];
        if (day || kind === 'failed') {
          const status = day ? dayStatus(day, kind) : 'failed';
          node.dataset.status = status;
          node.className = 'c-day s-' + status;
          node.textContent = daySymbol(day || {}, status);
        } else {
          node.dataset.status = 'none';
        }
        return node;
      },
      label(index, column) {
        if (column < fixed.length) return '';
        const day = dayAt(index, column);
        const date = store.dates[column - fixed.length];
        if (day) return dayTooltip(day, dayStatus(day, store.kind[index])).replace(/\n/g, ', ');
        return dayMeaning(date, store.kind[index] === 'failed' ? 'failed' : 'not_walked');
      },
      title(index, column) {
        const day = column >= fixed.length ? dayAt(index, column) : null;
        return day ? dayTooltip(day, dayStatus(day, store.kind[index])) : '';
      },
      open: (index, fromGrid) => showExplanation(index, fromGrid),
    };
  }

  function buildLegend() {
    const legend = byId('legend');
    for (const look of LOOKS.days) {
      const item = element('li');
      item.append(element('span', 'swatch s-' + look.name, look.legend), element('span', '', t(look.meaning)));
      legend.append(item);
    }
  }

  // ---- totals and chart ----

  // TRANSLATORS: the kinds of an answer: a score, exempt (免签人员), unscheduled (未排班), empty
  // (the module answered nothing), failed (the tool could not score the employee).
  const KINDS = [N_('score'), N_('exempt'), N_('unscheduled'), N_('empty'), N_('failed')];

  function showTotals() {
    const store = state.store;
    const counts = {};
    let sum = 0;
    let scored = 0;
    const totals = { missed: 0, late: 0, early: 0 };
    for (let index = 0; index < store.count; index += 1) {
      const kind = store.kind[index];
      counts[kind] = (counts[kind] || 0) + 1;
      const score = answerKey(store, index);
      if (score !== -Infinity) {
        sum += score;
        scored += 1;
      }
      for (const name of Object.keys(totals)) totals[name] += store[name][index] || 0;
    }
    const list = element('dl');
    const add = (name, value) => list.append(element('dt', '', name), element('dd', '', value));
    add(t('employees'), store.count);
    for (const kind of KINDS) add(t(kind), counts[kind] || 0);
    add(t('average score'), scored ? (sum / scored).toFixed(2) : '-');
    for (const name of Object.keys(totals)) add(t(name), totals[name]);
    byId('totals').replaceChildren(list);
    showChart(counts);
  }

  function scoreBuckets() {
    const store = state.store;
    let low = Infinity;
    let high = -Infinity;
    const scores = [];
    for (let index = 0; index < store.count; index += 1) {
      const score = answerKey(store, index);
      if (score === -Infinity) continue;
      scores.push(score);
      low = Math.min(low, Math.floor(score));
      high = Math.max(high, Math.floor(score));
    }
    if (scores.length === 0) return [];
    const width = Math.max(1, Math.ceil((high - low + 1) / 24));
    const buckets = [];
    for (let start = low; start <= high; start += width) {
      buckets.push({ label: String(start), title: width === 1 ? String(start) : start + '–' + (start + width - 1), count: 0, kind: 'score' });
    }
    for (const score of scores) buckets[Math.floor((Math.floor(score) - low) / width)].count += 1;
    return buckets;
  }

  function showChart(counts) {
    const bars = scoreBuckets();
    for (const kind of KINDS.slice(1)) {
      if (counts[kind]) bars.push({ label: t(kind).slice(0, 5), title: t(kind), count: counts[kind], kind });
    }
    const most = bars.reduce((largest, bar) => Math.max(largest, bar.count), 1);
    const fragment = document.createDocumentFragment();
    for (const bar of bars) {
      const column = element('div', 'bar');
      column.title = bar.title + ': ' + bar.count;
      const fill = element('div', 'bar-fill kind-' + bar.kind);
      fill.style.height = Math.round((bar.count / most) * 80) + '%';
      column.append(element('span', 'bar-count', bar.count), fill, element('span', 'bar-label', bar.label));
      fragment.append(column);
    }
    byId('bars').replaceChildren(fragment);
  }

  // ---- progress and messages ----

  function showProgress() {
    const done = state.store ? state.store.count : 0;
    const progress = byId('progress');
    progress.max = Math.max(1, state.total);
    progress.value = done;
    byId('progress-text').textContent = tf('Computing: {done} of {total} employees', { done, total: state.total });
  }

  function showMessage(text) {
    const message = byId('message');
    message.textContent = text;
    message.hidden = false;
  }

  function markComplete() {
    // Complete once the next frame has been drawn; the time counts from opening the page.
    window.requestAnimationFrame(() => {
      document.body.dataset.completeMs = String(Math.round(performance.now()));
      document.body.dataset.state = 'complete';
    });
  }

  function finish() {
    reorder();
    showTotals();
    byId('progress-line').hidden = true;
    markComplete();
    showAddressedEmployee();
  }

  // ---- downloads ----

  function enableDownload(id, href, name) {
    const link = byId(id);
    link.href = href;
    link.download = name;
    link.removeAttribute('aria-disabled');
  }

  // The CSV opens in Excel with its Chinese intact: it starts with the UTF-8 byte-order mark.
  function enableServerDownloads() {
    const name = 'kq035-' + state.from + '-' + state.to;
    enableDownload('download-csv', '/api/month.csv?bom=1&' + periodQuery(), name + '.csv');
    enableDownload('download-xlsx', '/api/month.xlsx?' + periodQuery(), name + '.xlsx');
    enableDownload('download-json', '/api/month?' + periodQuery(), name + '.json');
  }

  function showComputedAt(seconds) {
    const when = new Date(seconds * 1000);
    const node = byId('computed-at');
    node.textContent = tf('Computed at {time}', { time: when.toLocaleString(LANGUAGE) });
    node.title = when.toISOString();
  }

  // ---- explanations ----

  function table(headings, rows) {
    const node = element('table');
    const head = element('tr');
    for (const heading of headings) head.append(element('th', '', heading));
    node.append(head);
    for (const cells of rows) {
      const tr = element('tr');
      for (const cell of cells) {
        const td = element('td', cell && cell.className ? cell.className : '', cell && cell.text !== undefined ? cell.text : cell);
        tr.append(td);
      }
      node.append(tr);
    }
    return node;
  }

  function yesNo(flag) {
    return flag ? t('yes') : t('no');
  }

  // A rule block as both sources give it: the served explanation names the applied rule by its
  // number among the trials (from 1), the saved month names it and its condition directly.
  function ruleBlockOf(block) {
    const served = Array.isArray(block.trials);
    const number = served ? block.applied : block.rule;
    const applied = number !== null && number !== undefined;
    const condition = !applied ? '' : served ? (block.trials.find((trial) => trial.number === number) || {}).condition : block.condition;
    const points = !applied ? 0 : block.sign === '加' ? block.amount : -block.amount;
    return {
      kind: block.kind, count: block.count, rule: applied ? String(number) : t('none held'), condition: condition || '',
      sign: applied ? block.sign : '', amount: applied ? block.amount_expression + ' = ' + block.amount : '',
      points: applied ? (points > 0 ? '+' : '') + points : '0', before: block.score_before, after: block.score_after,
    };
  }

  // TRANSLATORS: heads of an explanation's table of rules: the rule's kind (迟到, 早退, 未打卡), the
  // count it was tried with, the rule that held, its condition, its sign (加, 减), its amount, the
  // points it gave, the score before and after it.
  const RULE_HEADINGS = [t('kind'), t('count'), t('rule'), t('condition'), t('sign'), t('amount'), t('points'),
    t('score before'), t('score after')];

  function rulesTable(blocks) {
    const node = table(RULE_HEADINGS, blocks.map(ruleBlockOf).map((block) => [block.kind, block.count, block.rule,
      block.condition, block.sign, block.amount, block.points, block.before, block.after]));
    node.className = 'rules';
    return node;
  }

  function answerText(answer) {
    return answer === '' ? '""' : answer;
  }

  // The answer and why first: the reason of an answer that is not a score, else the rule blocks.
  function explanationHead(employee, answer, kind, reason, fullScore, rules) {
    const body = document.createDocumentFragment();
    const title = element('h2', '', tf('Employee {employee}: {answer} ({kind})', { employee, answer: answerText(answer), kind: t(kind) }));
    title.id = 'explanation-title';
    body.append(title);
    if (reason) body.append(element('p', 'reason', sentence(reason)));
    if (rules.length > 0) {
      body.append(element('h3', '', tf('Rules (full score {score})', { score: fullScore ?? '-' })));
      body.append(rulesTable(rules));
    }
    return body;
  }

  function folded(title, content) {
    const details = element('details');
    details.append(element('summary', '', title), content);
    return details;
  }

  // The days a clerk looks at first, each with what is wrong with it, one line per finding.
  function daysThatMatter(days) {
    const body = document.createDocumentFragment();
    body.append(element('h3', '', t('Days that matter')));
    if (days.length === 0) {
      body.append(element('p', '', t('None: every counted day has its punches, on time.')));
      return body;
    }
    const node = table([t('date'), t('what')], days.map((day) => [readerDate(day.date), day.notes.map(sentence).join('\n')]));
    node.className = 'days-that-matter';
    body.append(node);
    return body;
  }

  // A text from the database put in a note as kq035 explain puts it: at most 24 bytes of UTF-8.
  function noteText(text) {
    const bytes = new TextEncoder().encode(text);
    if (bytes.length <= 24) return text;
    let end = 24;
    while (end > 0 && (bytes[end] & 0xC0) === 0x80) end -= 1;
    return new TextDecoder().decode(bytes.slice(0, end)) + '…';
  }

  // What a clerk calls a punch: the two remarks that the checks know by their meaning, any other
  // by itself.
  function punchWord(remark) {
    if (remark === null || remark === undefined || remark === '') return t('punch');
    if (remark === '上班') return t('clock-in');
    if (remark === '下班') return t('clock-out');
    return noteText(remark);
  }

  function spelledDuration(seconds) {
    if (typeof seconds !== 'number') return '?';
    const minutes = Math.floor(seconds / 60);
    if (seconds % 60 === 0) return tf('{minutes} min', { minutes });
    return seconds < 60 ? tf('{seconds} s', { seconds }) : tf('{minutes} min {seconds} s', { minutes, seconds: seconds % 60 });
  }

  // One punch that matters, in the words of kq035 explain; the missing punches that the day's
  // punches do not name with the day's expected and actual punches.
  function punchNote(punch, day) {
    const expected = punch.expected ? noteText(punch.expected) : '?';
    if (punch.verdict === 'missing') {
      if (punch.category === null) {
        const counts = { count: punch.count, expected: day.expected, actual: day.actual };
        return punch.count === 1
          ? tf("1 punch missing: {expected} expected, {actual} punched (the day's punches do not tell which)", counts)
          : tf("{count} punches missing: {expected} expected, {actual} punched (the day's punches do not tell which)", counts);
      }
      return tf('{punch} {expected} missing (category {category})',
        { punch: punchWord(punch.remark), expected, category: noteText(punch.category) });
    }
    const values = { punch: punchWord(punch.remark), time: noteText(punch.time.slice(0, 5)),
      duration: spelledDuration(punch.seconds_off), expected };
    return punch.verdict === 'late' ? tf('{punch} {time} late by {duration} (expected {expected})', values)
      : tf('{punch} {time} early by {duration} (expected {expected})', values);
  }

  // The saved month's days that matter: its punches missing, late or early, and the day without
  // a shift.
  function sheetDaysThatMatter(row) {
    const days = new Map((row.days || []).map((day) => [day.date, day]));
    const notes = new Map();
    for (const punch of row.punches_that_matter || []) {
      if (!notes.has(punch.date)) notes.set(punch.date, []);
      notes.get(punch.date).push(punchNote(punch, days.get(punch.date) || {}));
    }
    const shown = Array.from(notes, ([date, lines]) => ({ date, notes: lines }));
    const unscheduled = (row.days || []).find((day) => day.status === 'no_shift');
    if (unscheduled) shown.push({ date: unscheduled.date, notes: [t('no shift')] });
    return shown;
  }

  // TRANSLATORS: a punch's verdict in an explanation.
  const VERDICTS = [N_('on time'), N_('late'), N_('early'), N_('not checked')];

  function offBy(punch) {
    if (typeof punch.seconds_off !== 'number') return '';
    const minutes = Math.floor(punch.seconds_off / 60);
    const seconds = punch.seconds_off % 60;
    if (seconds === 0) return tf('{minutes} min', { minutes });
    return minutes > 0 ? tf('{minutes} min {seconds} s', { minutes, seconds }) : tf('{seconds} s', { seconds });
  }

  function explanationView(explanation) {
    const body = explanationHead(explanation.employee, explanation.answer, explanation.status, explanation.reason,
      explanation.full_score, explanation.rules || []);
    body.append(daysThatMatter(explanation.days_that_matter || []));
    // TRANSLATORS: heads of an explanation's table of days: expected and actual punches, the
    // punches missed that the day added.
    body.append(folded(t('Every day'), table([t('date'), t('shift'), t('working day'), t('holiday'), t('expected'),
      t('actual'), t('missed')],
      (explanation.days || []).map((day) => [readerDate(day.date), day.shift, yesNo(day.working_day), yesNo(day.holiday),
        day.expected, day.actual, day.missed_added]))));
    // TRANSLATORS: heads of an explanation's table of punches: the punch's category and remark
    // (上班, 下班), the time expected, whether it was on time, late or early, and by how much.
    body.append(folded(t('Every punch'), table([t('time'), t('category'), t('remark'), t('shift'), t('expected'),
      t('verdict'), t('off by')],
      (explanation.punches || []).map((punch) => [readerDateTime(punch.time), punch.category, punch.remark, punch.shift,
        readerDateTime(punch.expected), { text: VERDICTS.includes(punch.verdict) ? t(punch.verdict) : punch.verdict, className: 'verdict-' + String(punch.verdict).replace(/\s/g, '-') },
        offBy(punch)]))));
    body.append(element('p', 'final', tf('Final answer: {answer}', { answer: answerText(explanation.answer) })));
    return body;
  }

  function sheetView(row) {
    const body = explanationHead(row.employee, row.answer, kindOf(row), row.reason || row.failure, row.full_score, row.rules || []);
    body.append(daysThatMatter(sheetDaysThatMatter(row)));
    body.append(folded(t('Every day'), table([t('date'), t('day'), t('shift'), t('expected'), t('actual'), t('missing'),
      t('late'), t('early')],
      (row.days || []).map((day) => [readerDate(day.date), t(DAY_LOOKS.get(dayStatus(day, kindOf(row))).meaning), day.shift, day.expected,
        day.actual, day.missing, day.late, day.early]))));
    body.append(element('p', 'final', tf('Final answer: {answer}', { answer: answerText(row.answer) })));
    return body;
  }

  function openDialog(content) {
    byId('explanation-body').replaceChildren(content);
    const dialog = byId('explanation');
    if (!dialog.open) dialog.showModal();
  }

  // The address names the employee explained, so that it can be sent to someone as a link.
  function addressWithEmployee(employee) {
    const query = new URLSearchParams(window.location.search);
    if (employee === null) query.delete('employee');
    else query.set('employee', employee);
    const search = query.toString();
    try {
      window.history.replaceState(null, '', window.location.pathname + (search ? '?' + search : '') + window.location.hash);
    } catch {
      // a page opened where its address cannot change keeps the one it has
    }
  }

  // The employee's own month row: kept for a served row that failed, read back from the page
  // for a saved month.
  function monthRowOf(index) {
    return state.store.rows[index] || state.savedRow(index);
  }

  async function showExplanation(index, fromGrid) {
    const row = rowOf(state.store, index);
    state.returnFocus = Boolean(fromGrid);
    addressWithEmployee(row.employee);
    if (state.embedded || row.kind === 'failed') {
      try {
        openDialog(sheetView(await monthRowOf(index)));
      } catch (error) {
        openDialog(element('p', 'error', 'No explanation of ' + row.employee + ': ' + error.message));
      }
      return;
    }
    openDialog(element('p', '', tf('Explaining {employee}…', { employee: row.employee })));
    try {
      // The key is the id's exact bytes: its visible form may stand for another id.
      const response = await fetch('/api/explain?key=' + encodeURIComponent(row.key) + '&' + periodQuery());
      const body = await response.json();
      if (!response.ok) throw new Error(body.error || response.statusText);
      openDialog(explanationView(body));
    } catch (error) {
      openDialog(element('p', 'error', tf('No explanation of {employee}: {reason}', { employee: row.employee, reason: error.message })));
    }
  }

  // The employee the address names, explained once the month is on screen.
  function showAddressedEmployee() {
    const employee = new URLSearchParams(window.location.search).get('employee');
    if (employee === null) return;
    const index = state.store.employee.indexOf(employee);
    if (index >= 0) showExplanation(index);
    else showMessage(tf('No employee {employee} in this period.', { employee }));
  }

  // ---- the year ----

  function yearCellTitle(month) {
    const name = readerMonth(month.month);
    if (month.answer === null) return tf('{month}: not scored (no record that month)', { month: name });
    const lines = [tf('{month}: {answer} ({kind})', { month: name, answer: answerText(month.answer), kind: t(month.status) })];
    if (typeof month.late === 'number') {
      lines.push(tf('late {late}, early {early}, missed {missed}', { late: month.late, early: month.early, missed: month.missed }));
    }
    return lines.join('\n');
  }

  // One row per employee, one column per month with its answer (its counts in the tooltip), and
  // the year's totals.
  function yearView(employees) {
    const fixed = [{ width: COLUMN_WIDTHS.id }];
    for (let number = 1; number <= 12; number += 1) fixed.push({ width: 64 });
    for (let total = 0; total < 3; total += 1) fixed.push({ width: 56 });
    const totals = ['late', 'early', 'missed'];
    return {
      fixed, virtualCount: 0, virtualWidth: 0, filterable: false,
      count: () => employees.length,
      describeRow(line, index) {
        line.className = 'grid-row';
        line.dataset.employee = employees[index].employee;
      },
      cell(index, column) {
        const row = employees[index];
        if (column === 0) {
          const id = element('span', 'c-id', row.employee);
          id.setAttribute('role', 'rowheader');
          return id;
        }
        if (column > 12) return cell('c-total', row[totals[column - 13]]);
        const month = row.months[column - 1];
        const node = cell('c-month kind-' + (month.status || 'none'), month.answer === null ? '' : month.answer);
        node.title = yearCellTitle(month);
        node.setAttribute('aria-label', node.title.replace(/\n/g, ', '));
        return node;
      },
      label: () => '',
      title: () => '',
      open: () => {},
    };
  }

  function showYearRows(document) {
    const cells = [headCell('id', t('employee'))];
    for (let number = 1; number <= 12; number += 1) cells.push(headCell('month', MONTHS[number - 1]));
    for (const name of ['late', 'early', 'missed']) cells.push(headCell('total', t(name)));
    setHead(cells);
    showView(yearView(document.employees));
  }

  async function showServedYear(year, again) {
    document.body.dataset.state = 'computing';
    document.body.classList.add('year-view');
    byId('period-title').textContent = String(year);
    document.title = 'kq035 ' + year;
    byId('progress-text').textContent = tf('Computing the year {year}…', { year });
    const response = await fetch('/api/year?year=' + year + (again ? '&again=1' : ''));
    const body = await response.json();
    if (!response.ok) throw new Error(body.error || response.statusText);
    const modified = response.headers.get('last-modified');
    if (modified) showComputedAt(Date.parse(modified) / 1000);
    showYearRows(body);
    byId('progress-line').hidden = true;
    byId('compute-again').disabled = false;
    markComplete();
  }

  // ---- sources of the month ----

  function takeMessage(message) {
    if ('warning' in message) {
      showMessage(message.warning);
    } else if ('total' in message) {
      state.total = message.total;
      if (typeof message.computed_at === 'number') showComputedAt(message.computed_at);
      showProgress();
    } else if ('row' in message) {
      const row = message.row;
      addRow(state.store, row, kindOf(row) === 'failed');
      queueReorder();
    } else if ('error' in message) {
      throw new Error(message.error);
    }
    return message.done === true;
  }

  // The month's rows as the server computes them; `again` asks for a new computation.
  async function streamMonth(again) {
    document.body.dataset.state = 'computing';
    byId('compute-again').disabled = true;
    const response = await fetch('/api/month/rows?' + (again ? 'again=1&' : '') + periodQuery());
    if (!response.ok) {
      const body = await response.json().catch(() => ({}));
      throw new Error(body.error || response.statusText);
    }
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    let buffer = '';
    let done = false;
    while (!done) {
      const chunk = await reader.read();
      if (chunk.done) break;
      buffer += decoder.decode(chunk.value, { stream: true });
      let end;
      while ((end = buffer.indexOf('\n')) >= 0) {
        const line = buffer.slice(0, end);
        buffer = buffer.slice(end + 1);
        if (line !== '' && takeMessage(JSON.parse(line))) done = true;
      }
    }
    if (!done) throw new Error(t('the server ended the month early'));
    enableServerDownloads();
    finish();
    byId('compute-again').disabled = false;
  }

  function clearMonth() {
    state.store = newStore(state.dates);
    state.total = 0;
    showView(monthView(state.store));
    byId('message').hidden = true;
    byId('progress-line').hidden = false;
  }

  function showServedMonth(again) {
    streamMonth(again).catch((error) => {
      showMessage(tf('The month could not be shown: {reason}', { reason: error.message }));
      byId('progress-line').hidden = true;
      document.body.dataset.state = 'failed';
      byId('compute-again').disabled = false;
    });
  }

  function embeddedBytes(id) {
    const text = atob(byId(id).textContent.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  function showEmbeddedMonth() {
    state.embedded = true;
    document.body.classList.add('saved');
    byId('choosers').hidden = true;
    const [from, to] = new TextDecoder().decode(embeddedBytes('kq-period')).split(' ');
    setPeriod(from, to, monthOfPeriod(from, to));
    const json = embeddedBytes('kq-month-json');
    const month = JSON.parse(new TextDecoder().decode(json));
    const rows = Array.isArray(month) ? month : month.employees || [];
    state.total = rows.length;
    state.store = newStore(state.dates);
    for (const row of rows) addRow(state.store, row, true);
    const name = 'kq035-' + from + '-' + to;
    const bom = new Uint8Array([0xef, 0xbb, 0xbf]);
    enableDownload('download-csv', URL.createObjectURL(new Blob([bom, embeddedBytes('kq-month-csv')], { type: 'text/csv' })), name + '.csv');
    byId('freshness').hidden = true;
    byId('download-xlsx').hidden = true;
    enableDownload('download-json', URL.createObjectURL(new Blob([json], { type: 'application/json' })), name + '.json');
    showView(monthView(state.store));
    finish();
  }

  // "2007-01" when the period is a whole month.
  function monthOfPeriod(from, to) {
    const month = from.slice(0, 7);
    return from.endsWith('-01') && monthPeriod(month).to === to ? month : '';
  }

  function setPeriod(from, to, month) {
    state.from = from;
    state.to = to;
    state.dates = datesOf(from, to);
    const name = month ? readerMonth(month) : tf('{from} to {to}', { from: readerDate(from), to: readerDate(to) });
    byId('period-title').textContent = name;
    document.title = 'kq035 ' + name;
    byId('month-input').value = month;
    byId('from-input').value = from;
    byId('to-input').value = to;
    buildHead();
  }

  function main() {
    translatePage();
    offerLanguages();
    buildLegend();
    byId('sort').addEventListener('change', reorder);
    byId('filter').addEventListener('input', reorder);
    const frame = byId('grid-frame');
    frame.addEventListener('scroll', queueRender, { passive: true });
    window.addEventListener('resize', queueRender);
    // A day's tooltip is written when the pointer first reaches it, not for every cell up front.
    byId('grid-body').addEventListener('mouseover', (event) => {
      const node = event.target.closest('[aria-colindex]');
      const line = node && node.parentElement;
      if (!line || !line.kq || node.title) return;
      const title = state.view.title(line.kq.index, node.kqColumn);
      if (title) node.title = title;
    });
    byId('grid-body').addEventListener('click', (event) => {
      const line = event.target.closest('.grid-row');
      if (line && line.kq) state.view.open(line.kq.index, false);
    });
    byId('grid-body').addEventListener('keydown', gridKey);
    byId('grid-body').addEventListener('focusin', (event) => describeCell(event.target));
    // Printed, the grid holds its rows in the flow of the page rather than only those in sight.
    window.matchMedia('print').addEventListener('change', (event) => printing(event.matches));
    window.addEventListener('beforeprint', () => printing(true));
    window.addEventListener('afterprint', () => printing(window.matchMedia('print').matches));
    // Escape closes the explanation (the dialog's own), and the focus goes back to its cell.
    byId('explanation').addEventListener('close', () => {
      addressWithEmployee(null);
      if (state.returnFocus) focusActive();
    });
    if (byId('kq-month-json')) {
      showEmbeddedMonth();
      return;
    }
    const year = new URLSearchParams(window.location.search).get('year');
    if (/^\d{4}$/.test(year || '')) {
      const show = (again) => showServedYear(Number(year), again).catch((error) => {
        showMessage(tf('The year could not be shown: {reason}', { reason: error.message }));
        byId('progress-line').hidden = true;
        document.body.dataset.state = 'failed';
      });
      byId('compute-again').addEventListener('click', () => show(true));
      show(false);
      return;
    }
    const period = periodOfAddress();
    setPeriod(period.from, period.to, period.month);
    clearMonth();
    byId('compute-again').addEventListener('click', () => {
      clearMonth();
      showServedMonth(true);
    });
    showServedMonth(false);
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', main);
  else main();
})();

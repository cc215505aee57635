// The month page: a grid of every employee's days, built from the rows of kq035 serve as they
// are computed, or from the month saved inside the page by kq035 month --format html.
// Every text from the database goes into the page as text (textContent, title), never as markup.
'use strict';

(function () {
  // What each day state looks like, from the tool's legend table inside the page: the same
  // symbols, colours and words as the workbook's.
  const LOOKS = JSON.parse(document.getElementById('kq-looks').textContent);
  const DAY_LOOKS = new Map(LOOKS.days.map((look) => [look.name, look]));
  const WEEKDAYS = ['Su', 'Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa'];
  const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  const ROW_COLUMNS = ['answer', 'kind', 'missed', 'late', 'early'];

  const state = {
    from: '', to: '', dates: [], rows: [], pending: [], total: 0, embedded: false, flushQueued: false, rowOf: new WeakMap(),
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

  // ---- rows ----

  function kindOf(row) {
    return row.kind || row.status || '';
  }

  function numberOrBlank(value) {
    return typeof value === 'number' ? value : '';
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

  function dayTooltip(day, status) {
    const lines = [day.date + ': ' + DAY_LOOKS.get(status).meaning];
    if (day.shift) lines.push('shift ' + day.shift);
    if (day.status === 'complete' || day.status === 'missing') {
      lines.push('expected punches ' + day.expected + ', actual ' + day.actual);
      if (day.missing > 0) lines.push(day.missing + ' missing');
    }
    if (day.late > 0) lines.push(day.late + ' late');
    if (day.early > 0) lines.push(day.early + ' early');
    return lines.join('\n');
  }

  function cell(className, text) {
    const node = element('span', className, text);
    node.setAttribute('role', 'gridcell');
    return node;
  }

  function rowElement(row) {
    const kind = kindOf(row);
    const line = element('div', 'grid-row kind-' + kind);
    line.setAttribute('role', 'row');
    line.dataset.employee = row.employee;
    line.dataset.key = row.key;
    line.dataset.answer = row.answer;
    const id = element('span', 'c-id', row.employee);
    id.setAttribute('role', 'rowheader');
    id.title = row.employee;
    if (state.rows.length === 0 && state.pending[0] === row) id.tabIndex = 0;
    line.append(id, cell('c-answer', row.answer), cell('c-kind', kind), cell('c-missed', numberOrBlank(row.missed)),
      cell('c-late', numberOrBlank(row.late)), cell('c-early', numberOrBlank(row.early)));
    if (row.failure) line.title = 'could not be scored: ' + row.failure;
    const days = new Map((row.days || []).map((day) => [day.date, day]));
    row.dayOf = days;
    for (const date of state.dates) {
      const day = days.get(date);
      const node = cell('c-day');
      node.dataset.day = date;
      if (day || kind === 'failed') {
        const status = day ? dayStatus(day, kind) : 'failed';
        node.dataset.status = status;
        node.className = 'c-day s-' + status;
        node.textContent = daySymbol(day || {}, status);
      } else {
        node.dataset.status = 'none';
      }
      line.append(node);
    }
    row.element = line;
    state.rowOf.set(line, row);
    return line;
  }

  function queueRows(rows) {
    for (const row of rows) state.pending.push(row);
    if (!state.flushQueued) {
      state.flushQueued = true;
      window.requestAnimationFrame(flushRows);
    }
  }

  // New rows go into the grid in one pass per frame: built off the page, appended at once.
  function flushRows() {
    state.flushQueued = false;
    const fragment = document.createDocumentFragment();
    const filter = byId('filter').value.trim().toLowerCase();
    for (const row of state.pending) {
      const line = rowElement(row);
      line.hidden = filter !== '' && !row.employee.toLowerCase().includes(filter);
      fragment.append(line);
      state.rows.push(row);
    }
    state.pending = [];
    byId('grid-body').append(fragment);
    showProgress();
  }

  // Column widths in pixels: every row is laid out alike, and rows out of sight are not laid out.
  const COLUMN_WIDTHS = { id: 120, answer: 72, kind: 86, missed: 50, late: 40, early: 44, day: 30 };

  function headCell(name, text, className) {
    const node = element('span', 'c-' + name + (className ? ' ' + className : ''), text);
    node.setAttribute('role', 'columnheader');
    return node;
  }

  function buildHead() {
    const head = byId('grid-head');
    head.replaceChildren(headCell('id', 'employee'));
    for (const column of ROW_COLUMNS) head.append(headCell(column, column));
    // Over more than one month, each month's name heads its first day.
    const months = new Set(state.dates.map((date) => date.slice(0, 7))).size;
    for (const [index, date] of state.dates.entries()) {
      const weekday = utcDate(date).getUTCDay();
      const first = months > 1 && (index === 0 || date.endsWith('-01'));
      const number = first ? MONTHS[Number(date.slice(5, 7)) - 1] : date.slice(8);
      const node = headCell('day', number + '\n' + WEEKDAYS[weekday],
        (weekday === 0 || weekday === 6 ? 'weekend' : '') + (first ? ' month-start' : ''));
      node.title = date;
      node.setAttribute('aria-label', WEEKDAYS[weekday] + ' ' + date);
      head.append(node);
    }
    let total = COLUMN_WIDTHS.id + state.dates.length * COLUMN_WIDTHS.day;
    for (const column of ROW_COLUMNS) total += COLUMN_WIDTHS[column];
    byId('grid').style.width = total + 'px';
  }

  function buildLegend() {
    const legend = byId('legend');
    for (const look of LOOKS.days) {
      const item = element('li');
      item.append(element('span', 'swatch s-' + look.name, look.legend), element('span', '', look.meaning));
      legend.append(item);
    }
  }

  // ---- sorting and filtering ----

  function answerKey(row) {
    const score = Number(row.answer);
    return kindOf(row) === 'score' && Number.isFinite(score) ? score : -Infinity;
  }

  function sortRows() {
    const key = byId('sort').value;
    const value = {
      employee: null,
      answer: answerKey,
      missed: (row) => row.missed || 0,
      late: (row) => row.late || 0,
      early: (row) => row.early || 0,
    }[key];
    if (!value && !state.sorted) return;
    state.sorted = Boolean(value);
    const order = state.rows.slice();
    if (value) order.sort((a, b) => value(b) - value(a) || (a.employee < b.employee ? -1 : 1));
    const fragment = document.createDocumentFragment();
    for (const row of order) fragment.append(row.element);
    byId('grid-body').append(fragment);
  }

  function filterRows() {
    const filter = byId('filter').value.trim().toLowerCase();
    for (const row of state.rows) row.element.hidden = filter !== '' && !row.employee.toLowerCase().includes(filter);
  }

  // ---- totals and chart ----

  function showTotals() {
    const counts = {};
    let sum = 0;
    let scored = 0;
    const totals = { missed: 0, late: 0, early: 0 };
    for (const row of state.rows) {
      const kind = kindOf(row);
      counts[kind] = (counts[kind] || 0) + 1;
      if (kind === 'score' && Number.isFinite(Number(row.answer))) {
        sum += Number(row.answer);
        scored += 1;
      }
      for (const name of Object.keys(totals)) totals[name] += row[name] || 0;
    }
    const list = element('dl');
    const add = (name, value) => list.append(element('dt', '', name), element('dd', '', value));
    add('employees', state.rows.length);
    for (const kind of ['score', 'exempt', 'unscheduled', 'empty', 'failed']) add(kind, counts[kind] || 0);
    add('average score', scored ? (sum / scored).toFixed(2) : '-');
    for (const name of Object.keys(totals)) add(name, totals[name]);
    byId('totals').replaceChildren(list);
    showChart(counts);
  }

  function scoreBuckets() {
    const scores = state.rows.filter((row) => kindOf(row) === 'score').map(answerKey).filter(Number.isFinite);
    if (scores.length === 0) return [];
    const low = Math.floor(Math.min(...scores));
    const high = Math.floor(Math.max(...scores));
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
    for (const kind of ['exempt', 'unscheduled', 'empty', 'failed']) {
      if (counts[kind]) bars.push({ label: kind.slice(0, 5), title: kind, count: counts[kind], kind });
    }
    const most = Math.max(1, ...bars.map((bar) => bar.count));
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
    const done = state.rows.length;
    const progress = byId('progress');
    progress.max = Math.max(1, state.total);
    progress.value = done;
    byId('progress-text').textContent = 'Computing: ' + done + ' of ' + state.total + ' employees';
  }

  function showMessage(text) {
    const message = byId('message');
    message.textContent = text;
    message.hidden = false;
  }

  function finish() {
    flushRows();
    sortRows();
    showTotals();
    byId('progress-line').hidden = true;
    // Complete once the next frame has been drawn; the time counts from opening the page.
    window.requestAnimationFrame(() => {
      document.body.dataset.completeMs = String(Math.round(performance.now()));
      document.body.dataset.state = 'complete';
    });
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
    node.textContent = 'Computed at ' + when.toLocaleString();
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
    return flag ? 'yes' : 'no';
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
      kind: block.kind, count: block.count, rule: applied ? String(number) : 'none held', condition: condition || '',
      sign: applied ? block.sign : '', amount: applied ? block.amount_expression + ' = ' + block.amount : '',
      points: applied ? (points > 0 ? '+' : '') + points : '0', before: block.score_before, after: block.score_after,
    };
  }

  const RULE_HEADINGS = ['kind', 'count', 'rule', 'condition', 'sign', 'amount', 'points', 'score before', 'score after'];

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
    const title = element('h2', '', 'Employee ' + employee + ': ' + answerText(answer) + ' (' + kind + ')');
    title.id = 'explanation-title';
    body.append(title);
    if (reason) body.append(element('p', 'reason', reason));
    if (rules.length > 0) {
      body.append(element('h3', '', 'Rules (full score ' + (fullScore ?? '-') + ')'));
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
    body.append(element('h3', '', 'Days that matter'));
    if (days.length === 0) {
      body.append(element('p', '', 'None: every counted day has its punches, on time.'));
      return body;
    }
    const node = table(['date', 'what'], days.map((day) => [day.date, day.notes.join('\n')]));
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
    if (remark === null || remark === undefined || remark === '') return 'punch';
    if (remark === '上班') return 'clock-in';
    if (remark === '下班') return 'clock-out';
    return noteText(remark);
  }

  function spelledDuration(seconds) {
    if (typeof seconds !== 'number') return '?';
    const minutes = Math.floor(seconds / 60);
    if (seconds % 60 === 0) return minutes + ' min';
    return seconds < 60 ? seconds + ' s' : minutes + ' min ' + (seconds % 60) + ' s';
  }

  // One punch that matters, in the words of kq035 explain; the missing punches that the day's
  // punches do not name with the day's expected and actual punches.
  function punchNote(punch, day) {
    const expected = punch.expected ? noteText(punch.expected) : '?';
    if (punch.verdict === 'missing') {
      if (punch.category === null) {
        return (punch.count === 1 ? '1 punch' : punch.count + ' punches') + ' missing: ' + day.expected + ' expected, ' +
          day.actual + " punched (the day's punches do not tell which)";
      }
      return punchWord(punch.remark) + ' ' + expected + ' missing (category ' + noteText(punch.category) + ')';
    }
    return punchWord(punch.remark) + ' ' + noteText(punch.time.slice(0, 5)) + ' ' + punch.verdict + ' by ' +
      spelledDuration(punch.seconds_off) + ' (expected ' + expected + ')';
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
    if (unscheduled) shown.push({ date: unscheduled.date, notes: ['no shift'] });
    return shown;
  }

  function offBy(punch) {
    if (typeof punch.seconds_off !== 'number') return '';
    const minutes = Math.floor(punch.seconds_off / 60);
    const seconds = punch.seconds_off % 60;
    return seconds === 0 ? minutes + ' min' : minutes > 0 ? minutes + ' min ' + seconds + ' s' : seconds + ' s';
  }

  function explanationView(explanation) {
    const body = explanationHead(explanation.employee, explanation.answer, explanation.status, explanation.reason,
      explanation.full_score, explanation.rules || []);
    body.append(daysThatMatter(explanation.days_that_matter || []));
    body.append(folded('Every day', table(['date', 'shift', 'working day', 'holiday', 'expected', 'actual', 'missed'],
      (explanation.days || []).map((day) => [day.date, day.shift, yesNo(day.working_day), yesNo(day.holiday),
        day.expected, day.actual, day.missed_added]))));
    body.append(folded('Every punch', table(['time', 'category', 'remark', 'shift', 'expected', 'verdict', 'off by'],
      (explanation.punches || []).map((punch) => [punch.time, punch.category, punch.remark, punch.shift,
        punch.expected, { text: punch.verdict, className: 'verdict-' + String(punch.verdict).replace(/\s/g, '-') },
        offBy(punch)]))));
    body.append(element('p', 'final', 'Final answer: ' + answerText(explanation.answer)));
    return body;
  }

  function sheetView(row) {
    const body = explanationHead(row.employee, row.answer, kindOf(row), row.reason || row.failure, row.full_score, row.rules || []);
    body.append(daysThatMatter(sheetDaysThatMatter(row)));
    body.append(folded('Every day', table(['date', 'day', 'shift', 'expected', 'actual', 'missing', 'late', 'early'],
      (row.days || []).map((day) => [day.date, DAY_LOOKS.get(dayStatus(day, kindOf(row))).meaning, day.shift, day.expected,
        day.actual, day.missing, day.late, day.early]))));
    body.append(element('p', 'final', 'Final answer: ' + answerText(row.answer)));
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

  async function showExplanation(row, returnTo) {
    state.returnFocus = returnTo || null;
    addressWithEmployee(row.employee);
    if (state.embedded || kindOf(row) === 'failed') {
      openDialog(sheetView(row));
      return;
    }
    openDialog(element('p', '', 'Explaining ' + row.employee + '…'));
    try {
      // The key is the id's exact bytes: its visible form may stand for another id.
      const response = await fetch('/api/explain?key=' + encodeURIComponent(row.key) + '&' + periodQuery());
      const body = await response.json();
      if (!response.ok) throw new Error(body.error || response.statusText);
      openDialog(explanationView(body));
    } catch (error) {
      openDialog(element('p', 'error', 'No explanation of ' + row.employee + ': ' + error.message));
    }
  }

  // The employee the address names, explained once the month is on screen.
  function showAddressedEmployee() {
    const employee = new URLSearchParams(window.location.search).get('employee');
    if (employee === null) return;
    const row = state.rows.find((candidate) => candidate.employee === employee);
    if (row) showExplanation(row);
    else showMessage('No employee ' + employee + ' in this period.');
  }

  // ---- the grid from the keyboard ----

  // One cell of the grid takes Tab (the roving tabindex); arrow keys, Home and End move it among
  // the rows shown, Enter or Space opens the row's explanation.
  function visibleRows() {
    return Array.from(byId('grid-body').children).filter((line) => !line.hidden);
  }

  function describeCell(node) {
    const row = state.rowOf.get(node.parentElement);
    if (!row || !node.dataset.day || node.getAttribute('aria-label')) return;
    const day = row.dayOf.get(node.dataset.day);
    node.setAttribute('aria-label', day ? dayTooltip(day, node.dataset.status).replace(/\n/g, ', ')
      : node.dataset.day + ': ' + DAY_LOOKS.get(node.dataset.status === 'none' ? 'not_walked' : node.dataset.status).meaning);
  }

  function moveFocus(from, to) {
    if (!to) return;
    from.tabIndex = -1;
    to.tabIndex = 0;
    describeCell(to);
    to.focus();
  }

  function gridKey(event) {
    const node = event.target.closest('[role="gridcell"], [role="rowheader"]');
    if (!node) return;
    const line = node.parentElement;
    const column = Array.prototype.indexOf.call(line.children, node);
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      if (state.rowOf.has(line)) showExplanation(state.rowOf.get(line), node);
      return;
    }
    const rows = visibleRows();
    const at = rows.indexOf(line);
    const target = {
      ArrowRight: () => line.children[column + 1],
      ArrowLeft: () => line.children[column - 1],
      ArrowDown: () => rows[at + 1] && rows[at + 1].children[column],
      ArrowUp: () => rows[at - 1] && rows[at - 1].children[column],
      Home: () => (event.ctrlKey ? rows[0] : line).children[0],
      End: () => (event.ctrlKey ? rows[rows.length - 1] : line).children[line.children.length - 1],
      PageDown: () => rows[Math.min(rows.length - 1, at + 20)].children[column],
      PageUp: () => rows[Math.max(0, at - 20)].children[column],
    }[event.key];
    if (!target) return;
    event.preventDefault();
    moveFocus(node, target());
  }

  // ---- the year ----

  function yearCellTitle(month) {
    if (month.answer === null) return month.month + ': not scored (no record that month)';
    const lines = [month.month + ': ' + answerText(month.answer) + ' (' + month.status + ')'];
    if (typeof month.late === 'number') lines.push('late ' + month.late + ', early ' + month.early + ', missed ' + month.missed);
    return lines.join('\n');
  }

  // One row per employee, one column per month with its answer (its counts in the tooltip), and
  // the year's totals.
  function showYearRows(document) {
    const head = byId('grid-head');
    head.replaceChildren(headCell('id', 'employee'));
    for (let number = 1; number <= 12; number += 1) head.append(headCell('month', MONTHS[number - 1]));
    for (const name of ['late', 'early', 'missed']) head.append(headCell('total', name));
    byId('grid').style.width = (COLUMN_WIDTHS.id + 12 * 64 + 3 * 56) + 'px';
    const fragment = window.document.createDocumentFragment();
    for (const [index, row] of document.employees.entries()) {
      const line = element('div', 'grid-row');
      line.setAttribute('role', 'row');
      line.dataset.employee = row.employee;
      const id = element('span', 'c-id', row.employee);
      id.setAttribute('role', 'rowheader');
      if (index === 0) id.tabIndex = 0;
      line.append(id);
      for (const month of row.months) {
        const node = cell('c-month kind-' + (month.status || 'none'), month.answer === null ? '' : month.answer);
        node.title = yearCellTitle(month);
        node.setAttribute('aria-label', node.title.replace(/\n/g, ', '));
        line.append(node);
      }
      for (const name of ['late', 'early', 'missed']) line.append(cell('c-total', row[name]));
      fragment.append(line);
    }
    byId('grid-body').replaceChildren(fragment);
  }

  async function showServedYear(year, again) {
    document.body.dataset.state = 'computing';
    document.body.classList.add('year-view');
    byId('period-title').textContent = String(year);
    document.title = 'kq035 ' + year;
    byId('progress-text').textContent = 'Computing the year ' + year + '…';
    const response = await fetch('/api/year?year=' + year + (again ? '&again=1' : ''));
    const body = await response.json();
    if (!response.ok) throw new Error(body.error || response.statusText);
    const modified = response.headers.get('last-modified');
    if (modified) showComputedAt(Date.parse(modified) / 1000);
    showYearRows(body);
    byId('progress-line').hidden = true;
    byId('compute-again').disabled = false;
    window.requestAnimationFrame(() => {
      document.body.dataset.completeMs = String(Math.round(performance.now()));
      document.body.dataset.state = 'complete';
    });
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
      queueRows([message.row]);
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
    if (!done) throw new Error('the server ended the month early');
    enableServerDownloads();
    finish();
    byId('compute-again').disabled = false;
  }

  function clearMonth() {
    state.rows = [];
    state.pending = [];
    state.total = 0;
    state.sorted = false;
    state.rowOf = new WeakMap();
    byId('grid-body').replaceChildren();
    byId('message').hidden = true;
    byId('progress-line').hidden = false;
  }

  function showServedMonth(again) {
    streamMonth(again).catch((error) => {
      showMessage('The month could not be shown: ' + error.message);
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
    const name = 'kq035-' + from + '-' + to;
    const bom = new Uint8Array([0xef, 0xbb, 0xbf]);
    enableDownload('download-csv', URL.createObjectURL(new Blob([bom, embeddedBytes('kq-month-csv')], { type: 'text/csv' })), name + '.csv');
    byId('freshness').hidden = true;
    byId('download-xlsx').hidden = true;
    enableDownload('download-json', URL.createObjectURL(new Blob([json], { type: 'application/json' })), name + '.json');
    queueRows(rows);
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
    byId('period-title').textContent = month || from + ' to ' + to;
    document.title = 'kq035 ' + (month || from + ' to ' + to);
    byId('month-input').value = month;
    byId('from-input').value = from;
    byId('to-input').value = to;
    buildHead();
  }

  function main() {
    buildLegend();
    byId('sort').addEventListener('change', sortRows);
    // A day's tooltip is written when the pointer first reaches it, not for every cell up front.
    byId('grid-body').addEventListener('mouseover', (event) => {
      const node = event.target.closest('[data-day]');
      const row = node && state.rowOf.get(node.parentElement);
      const day = row && row.dayOf.get(node.dataset.day);
      if (day && !node.title) node.title = dayTooltip(day, node.dataset.status);
    });
    byId('grid-body').addEventListener('click', (event) => {
      const line = event.target.closest('[data-employee]');
      if (line && state.rowOf.has(line)) showExplanation(state.rowOf.get(line));
    });
    byId('filter').addEventListener('input', filterRows);
    byId('grid-body').addEventListener('keydown', gridKey);
    byId('grid-body').addEventListener('focusin', (event) => describeCell(event.target));
    // Escape closes the explanation (the dialog's own), and the focus goes back to its cell.
    byId('explanation').addEventListener('close', () => {
      addressWithEmployee(null);
      if (state.returnFocus) state.returnFocus.focus();
    });
    if (byId('kq-month-json')) {
      showEmbeddedMonth();
      return;
    }
    const year = new URLSearchParams(window.location.search).get('year');
    if (/^\d{4}$/.test(year || '')) {
      const show = (again) => showServedYear(Number(year), again).catch((error) => {
        showMessage('The year could not be shown: ' + error.message);
        byId('progress-line').hidden = true;
        document.body.dataset.state = 'failed';
      });
      byId('compute-again').addEventListener('click', () => show(true));
      show(false);
      return;
    }
    const period = periodOfAddress();
    setPeriod(period.from, period.to, period.month);
    byId('compute-again').addEventListener('click', () => {
      clearMonth();
      showServedMonth(true);
    });
    showServedMonth(false);
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', main);
  else main();
})();

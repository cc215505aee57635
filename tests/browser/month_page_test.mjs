// The month page in Debian's headless Chromium, against kq035 serve on the tests' MariaDB server
// and against the page saved by kq035 month --format html, opened from file://.
// Environment: KQ_TOOL (the kq035 binary), KQ_TEST_DB_DIR (the test server's folder),
// KQ_BROWSER_OUT (where the screenshot and the saved pages go), KQ_SANITIZED=1 in sanitizer builds,
// KQ_TEST_LOCALES (the tests' own zh_CN.UTF-8 locale, for a page saved in Chinese).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { AxePuppeteer } from '@axe-core/puppeteer';
import { findChromium } from './chromium.mjs';

const tool = process.env.KQ_TOOL;
const socket = fs.readFileSync(path.join(process.env.KQ_TEST_DB_DIR, 'socket'), 'utf8').trim();
const out = process.env.KQ_BROWSER_OUT;
const sanitized = process.env.KQ_SANITIZED === '1';
const month = '2007-01';
const prefix = 'kq_browser_' + process.pid;

// Ids and texts that would run script if the page put them in as markup.
const HOSTILE_ID = '<script>window.kqPwned=1</script>"><img src=x onerror=kqPwned=2>';
const HOSTILE_SHIFT = '"><svg onload="document.title=\'pwned\'">';
const HOSTILE_REMARK = "<img src=x onerror=\"kqPwned=3\">'\u0001";

function connectionOptions(database) {
  return ['--socket', socket, '--user', 'root', '--database', database];
}

// The tool's runs speak English unless a test asks for a locale: the caller's own has no say.
const plainEnvironment = Object.fromEntries(Object.entries(process.env)
  .filter(([name]) => !/^(LANG|LANGUAGE|LC_.*)$/.test(name)));

function runTool(args, locale = {}) {
  return execFileSync(tool, args, { encoding: 'utf8', maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...plainEnvironment, ...locale } });
}

// A command whose exit code tells the answer's kind (3, 4, 5), or that some employees could not
// be scored (1, for month): its stdout all the same.
function toolAnswer(args, accepted = [3, 4, 5], locale = {}) {
  try {
    return runTool(args, locale);
  } catch (error) {
    if (typeof error.stdout === 'string' && error.stdout !== '' && accepted.includes(error.status)) return error.stdout;
    throw error;
  }
}

function monthOutput(args) {
  return toolAnswer(['month', '--month', month, ...args], [1]);
}

function sql(database, statements) {
  execFileSync('mariadb', ['--no-defaults', '--socket', socket, '-uroot', '--default-character-set=utf8mb4', database,
    '-e', statements], { stdio: ['ignore', 'pipe', 'inherit'] });
}

function makeDemo(database, employees) {
  runTool(['demo', '--employees', String(employees), '--months', '1', ...connectionOptions(database)]);
}

function quoted(text) {
  return "'" + text.replace(/\\/g, '\\\\').replace(/'/g, "\\'") + "'";
}

function makeHostileDemo(database) {
  makeDemo(database, 6);
  sql(database, [
    `INSERT INTO kqgl_bx VALUES (${quoted(HOSTILE_SHIFT)}, '23456', '1,8时30分:2,17时30分')`,
    `INSERT INTO kqgl_pdyy (员工编号, 班型编号) VALUES (${quoted(HOSTILE_ID)}, ${quoted(HOSTILE_SHIFT)})`,
    `INSERT INTO kqgl_sxb (员工编号, 打卡时间, 班型编号, 班型类别) VALUES
       (${quoted(HOSTILE_ID)}, '2007-01-04 08:45:00', ${quoted(HOSTILE_SHIFT)}, '1'),
       (${quoted(HOSTILE_ID)}, '2007-01-04 17:10:00', ${quoted(HOSTILE_SHIFT)}, '2')`,
    `UPDATE personmanage_sort SET 类别备注 = ${quoted(HOSTILE_REMARK)} WHERE 分类项 = 'bxlb' AND 类别编号 = '1'`,
    // An id holding a NUL byte is reported as failed, never scored as another id.
    "INSERT INTO kqgl_pdyy (员工编号, 班型编号) VALUES (CONCAT('E0002', CHAR(0), 'x'), 'B01')",
  ].join(';\n'));
}

// The access token of each running server by its port: every request needs it, on loopback too.
const tokens = new Map();
const plainFetch = globalThis.fetch;

// fetch with the token of the server asked, unless the request brings its own.
function fetch(url, options = {}) {
  const token = tokens.get(new URL(url).port);
  return plainFetch(url, { ...options, headers: { ...(token ? { Authorization: 'Bearer ' + token } : {}), ...options.headers } });
}

// The address with the token of its server, which the page turns into a cookie.
function withToken(url) {
  const address = new URL(url);
  const token = tokens.get(address.port);
  if (address.protocol !== 'http:' || !token || address.searchParams.has('token')) return url;
  address.searchParams.set('token', token);
  return address.href;
}

class Server {
  constructor(database, listen) {
    this.process = spawn(tool, ['serve', '--listen', listen, '--jobs', String(Math.max(2, os.cpus().length)),
      ...connectionOptions(database)], { stdio: ['ignore', 'pipe', 'inherit'], env: plainEnvironment });
    this.printed = new Promise((resolve, reject) => {
      createInterface({ input: this.process.stdout }).once('line', (line) => {
        const printed = new URL(line);
        tokens.set(printed.port, printed.searchParams.get('token'));
        resolve(line);
      });
      this.process.once('exit', (code) => reject(new Error('kq035 serve ended with ' + code)));
    });
  }

  // The server's root, without the printed address's month and token.
  async url() {
    return new URL(await this.printed).origin + '/';
  }

  stop() {
    this.process.kill('SIGTERM');
    return new Promise((resolve) => (this.process.exitCode !== null ? resolve() : this.process.once('exit', resolve)));
  }
}

async function launchBrowser() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  // Chromium will not start as root with its sandbox; users are not root, and keep it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'kq035-chromium-')),
    defaultViewport: { width: 1400, height: 900 },
    // axe-core's analysis of a page can take minutes on a machine that is busy with other work.
    protocolTimeout: 600000,
  });
}

// A page that records whatever a planted script could do: dialogs, errors, a changed title.
async function watchedPage(browser) {
  const page = await browser.newPage();
  page.events = [];
  page.on('dialog', async (dialog) => {
    page.events.push('dialog: ' + dialog.message());
    await dialog.dismiss();
  });
  page.on('pageerror', (error) => page.events.push('page error: ' + error.message));
  return page;
}

// Opens the page and waits for the grid: answers the seconds from opening it to the grid drawn.
async function openMonth(page, url) {
  await page.goto(withToken(url));
  await page.waitForSelector('body[data-state="complete"], body[data-state="failed"]', { timeout: 120000 });
  const failure = await page.$eval('body', (body) => (body.dataset.state === 'failed' ? body.textContent : ''));
  assert.equal(failure, '', 'the page failed');
  return Number(await page.$eval('body', (body) => body.dataset.completeMs)) / 1000;
}

// Every row of the grid, read by scrolling it from top to bottom: only the rows in sight are in
// the document. Each row's cells as text, tooltip, day and state, in the order shown.
function scannedRows(page) {
  return page.evaluate(async () => {
    const frame = document.getElementById('grid-frame');
    const frameDrawn = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const rows = new Map();
    frame.scrollTop = 0;
    for (let previous = -1; frame.scrollTop !== previous;) {
      await frameDrawn();
      for (const line of document.querySelectorAll('#grid-body [data-employee]')) {
        rows.set(Number(line.getAttribute('aria-rowindex')), {
          employee: line.dataset.employee, answer: line.dataset.answer,
          cells: Array.from(line.children, (node) => ({ text: node.textContent, title: node.title || '',
            day: node.dataset.day || null, status: node.dataset.status || null })),
        });
      }
      previous = frame.scrollTop;
      frame.scrollTop += Math.max(20, frame.clientHeight / 2);
    }
    frame.scrollTop = 0;
    await frameDrawn();
    const count = Number(document.getElementById('grid').getAttribute('aria-rowcount')) - 1;
    return { count, rows: Array.from(rows.entries()).sort((a, b) => a[0] - b[0]).map(([, row]) => row) };
  });
}

async function gridRows(page) {
  const { count, rows } = await scannedRows(page);
  assert.equal(rows.length, count, 'every row of the grid is reached by scrolling');
  return rows.map((row) => ({
    employee: row.employee,
    answer: row.answer,
    idText: row.cells[0].text,
    kind: row.cells[2].text,
    days: row.cells.filter((cell) => cell.day).map((cell) => cell.day),
    states: row.cells.filter((cell) => cell.day).map((cell) => [cell.day, cell.status]),
  }));
}

function expectedRows(database) {
  return JSON.parse(monthOutput(['--format', 'json', ...connectionOptions(database)]));
}

function monthEmployees(document) {
  return Array.isArray(document) ? document : document.employees;
}

async function assertGridMatches(page, database) {
  const rows = await gridRows(page);
  const expected = monthEmployees(expectedRows(database));
  assert.deepEqual(rows.map((row) => [row.employee, row.answer]), expected.map((row) => [row.employee, row.answer]));
  for (const row of rows) {
    assert.equal(row.idText, row.employee);
    assert.equal(row.days.length, 31);
    assert.equal(row.days[0], '2007-01-01');
    assert.equal(row.days[30], '2007-01-31');
  }
  return rows;
}

async function assertNothingRan(page) {
  assert.deepEqual(page.events, []);
  assert.equal(await page.evaluate(() => window.kqPwned), undefined);
  assert.equal(await page.title(), 'kq035 ' + month);
  assert.equal(await page.$$eval('#grid img, #grid svg, #grid script, dialog img, dialog svg', (nodes) => nodes.length), 0);
}

// Scrolls the grid until the employee's row is in the document, and answers it.
async function revealRow(page, employee) {
  const row = await page.evaluateHandle(async (id) => {
    const frame = document.getElementById('grid-frame');
    const frameDrawn = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const find = () => Array.from(document.querySelectorAll('#grid-body [data-employee]')).find((line) => line.dataset.employee === id);
    frame.scrollTop = 0;
    await frameDrawn();
    for (let previous = -1; !find() && frame.scrollTop !== previous;) {
      previous = frame.scrollTop;
      frame.scrollTop += Math.max(20, frame.clientHeight / 2);
      await frameDrawn();
    }
    const line = find();
    if (line) line.scrollIntoView({ block: 'center' });
    return line || null;
  }, employee);
  assert.ok(await row.evaluate((line) => line !== null), 'no row of ' + employee);
  return row;
}

async function openExplanation(page, employee) {
  const row = await revealRow(page, employee);
  await row.click();
  await page.waitForSelector('dialog[open] .final', { timeout: 60000 });
}

async function explanationOf(page, employee) {
  await openExplanation(page, employee);
  const text = await page.$eval('dialog .final', (node) => node.textContent);
  await page.click('#close-explanation');
  return text;
}

// The rule blocks the open explanation shows, cell by cell under their headings.
function shownRuleBlocks(page) {
  return page.$$eval('dialog[open] table.rules tr', (rows) => {
    const headings = Array.from(rows[0].children, (cell) => cell.textContent);
    return rows.slice(1).map((row) => Object.fromEntries(Array.from(row.children, (cell, i) => [headings[i], cell.textContent])));
  }).catch(() => []);
}

// The same blocks as kq035 explain --format json gives them.
function explainedRuleBlocks(explanation) {
  return explanation.rules.map((block) => {
    const applied = block.applied === null ? null : block.trials.find((trial) => trial.number === block.applied);
    const points = applied ? (block.sign === '加' ? block.amount : -block.amount) : 0;
    return {
      kind: block.kind, count: String(block.count), rule: applied ? String(block.applied) : 'none held',
      condition: applied ? applied.condition : '', sign: applied ? block.sign : '',
      amount: applied ? block.amount_expression + ' = ' + block.amount : '', points: (points > 0 ? '+' : '') + points,
      'score before': String(block.score_before), 'score after': String(block.score_after),
    };
  });
}

function explainJson(database, employee) {
  return JSON.parse(toolAnswer(['explain', employee, '--month', month, '--format', 'json', ...connectionOptions(database)]));
}

// Every employee's rule blocks on the page are those of kq035 explain, and every answer that is
// not a score says why.
async function assertExplanationsMatch(page, database, served) {
  const employees = monthEmployees(expectedRows(database));
  for (const { employee, status, reason } of employees) {
    await openExplanation(page, employee);
    const explanation = explainJson(database, employee);
    assert.deepEqual(await shownRuleBlocks(page), explainedRuleBlocks(explanation), employee);
    // The days that matter come right after the rules, each finding on a line of its own: each
    // missing punch named, each late or early one with how far off it was. The saved page says of
    // the day without a shift only that it has none.
    const shownDays = await page.$$eval('dialog[open] table.days-that-matter tr', (rows) => rows.slice(1)
      .map((row) => ({ date: row.children[0].textContent, notes: row.children[1].textContent.split('\n') })));
    const withShift = (days) => days.filter((day) => !day.notes[0].startsWith('no shift'));
    assert.deepEqual(served ? shownDays : withShift(shownDays), served ? explanation.days_that_matter
      : withShift(explanation.days_that_matter), employee);
    const shownReason = await page.$eval('dialog[open]', (dialog) => dialog.querySelector('.reason')?.textContent ?? '');
    if (status === 'score') assert.equal(shownReason, '', employee);
    else assert.ok([reason, explanation.reason].includes(shownReason) && shownReason !== '', employee + ': ' + shownReason);
    assert.equal(new URL(page.url()).searchParams.get('employee'), employee);
    await page.click('#close-explanation');
    // Closed, the address no longer names the employee.
    await page.waitForFunction(() => !document.getElementById('explanation').open &&
      !new URLSearchParams(window.location.search).has('employee'), { timeout: 5000 });
  }
}

// The state each day cell should show, worked out from the employee's explanation: its walked
// days and the verdicts of its checked punches.
function dayStatesOfExplanation(explanation) {
  const count = (verdict) => {
    const byDate = {};
    for (const punch of explanation.punches) {
      if (punch.verdict === verdict) byDate[punch.time.slice(0, 10)] = (byDate[punch.time.slice(0, 10)] || 0) + 1;
    }
    return byDate;
  };
  const late = count('late');
  const early = count('early');
  return explanation.days.map((day) => {
    let status = day.holiday ? 'holiday' : !day.working_day ? 'not_working' : day.missed_added > 0 ? 'missing' : 'complete';
    if (status === 'complete' && (late[day.date] || early[day.date])) status = 'late_or_early';
    return [day.date, status];
  });
}

function renderedRowCount(page) {
  return page.$$eval('#grid-body [data-employee]', (nodes) => nodes.length);
}

async function dayStates(page, employee) {
  return (await gridRows(page)).find((row) => row.employee === employee).states;
}

// The serious and critical violations axe-core finds on the page, each with a few of its nodes.
async function seriousViolations(page) {
  const results = await new AxePuppeteer(page).analyze();
  return results.violations.filter((violation) => ['serious', 'critical'].includes(violation.impact))
    .map((violation) => violation.id + ': ' + violation.nodes.slice(0, 3).map((node) => node.target.join(' ')).join(', '));
}

// A workbook's parts by name, each as text, but for the time it was written (docProps/core.xml).
function workbookParts(bytes) {
  const listing = execFileSync('python3', ['-c', `
import json, sys, zipfile, io
book = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))
print(json.dumps({name: book.read(name).decode("utf-8", "replace") for name in book.namelist() if name != "docProps/core.xml"}))
`], { input: bytes, maxBuffer: 64 << 20 });
  return JSON.parse(listing.toString('utf8'));
}

async function download(page, link, folder) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  await page.click(link);
  // Done when the folder holds one file, no partial one, and its size has stopped changing.
  let size = -1;
  for (let waited = 0; waited < 30000; waited += 200) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    const names = fs.readdirSync(folder);
    if (names.length !== 1 || names[0].endsWith('.crdownload')) continue;
    const now = fs.statSync(path.join(folder, names[0])).size;
    if (now > 0 && now === size) return fs.readFileSync(path.join(folder, names[0]));
    size = now;
  }
  throw new Error('no download arrived');
}

describe('the month page', () => {
  let browser;
  const servers = [];
  const demo = prefix + '_demo';
  const hostile = prefix + '_hostile';

  before(async () => {
    fs.mkdirSync(out, { recursive: true });
    makeDemo(demo, 48);
    makeHostileDemo(hostile);
    browser = await launchBrowser();
  });

  after(async () => {
    await Promise.all(servers.map((server) => server.stop()));
    if (browser) await browser.close();
    sql('mysql', [demo, hostile, prefix + '_large', prefix + '_two', prefix + '_changing'].map((name) => `DROP DATABASE IF EXISTS ${name}`).join(';'));
  });

  function serve(database, listen = '127.0.0.1:0') {
    const server = new Server(database, listen);
    servers.push(server);
    return server.url();
  }

  test('the grid has one row per employee with the answers of kq035 month, and a screenshot', async () => {
    const url = await serve(demo);
    const page = await watchedPage(browser);
    await openMonth(page, url + '?month=' + month);
    await assertGridMatches(page, demo);
    await page.screenshot({ path: path.join(out, 'month-page.png') });
    assert.deepEqual(page.events, []);
    await page.close();
  });

  test('the day cells of a few employees agree with their explanations', async () => {
    const url = await serve(demo);
    const page = await watchedPage(browser);
    await openMonth(page, url + '?month=' + month);
    const seen = new Set();
    for (const employee of ['E0001', 'E0002', 'E0010', 'E0025']) {
      const explanation = JSON.parse(toolAnswer(['explain', employee, '--month', month, '--format', 'json',
        ...connectionOptions(demo)]));
      const states = await dayStates(page, employee);
      assert.deepEqual(states, dayStatesOfExplanation(explanation), employee);
      for (const [, status] of states) seen.add(status);
    }
    for (const status of ['holiday', 'not_working', 'complete', 'missing', 'late_or_early']) assert.ok(seen.has(status), status);
    await page.close();
  });

  test('the legend shows the table of day states that the tool puts into the page, in its colours', async () => {
    const url = await serve(demo);
    const page = await watchedPage(browser);
    await openMonth(page, url + '?month=' + month);
    const looks = await page.$eval('#kq-looks', (node) => JSON.parse(node.textContent).days);
    const legend = await page.$$eval('#legend li', (items) => items.map((item) => {
      const swatch = item.children[0];
      return [swatch.className, swatch.textContent, item.children[1].textContent, getComputedStyle(swatch).backgroundColor];
    }));
    const rgb = (hex) => 'rgb(' + [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16)).join(', ') + ')';
    assert.deepEqual(legend, looks.map((look) => ['swatch s-' + look.name, look.legend, look.meaning, rgb(look.colour)]));
    await page.close();
  });

  test('clicking a row explains it, and the explanation ends with the answer of kq035 score', async () => {
    const url = await serve(demo);
    const page = await watchedPage(browser);
    await openMonth(page, url + '?month=' + month);
    for (const employee of ['E0001', 'E0003', 'E0010']) {
      const score = toolAnswer(['score', employee, '--month', month, ...connectionOptions(demo)]).trim();
      assert.equal(await explanationOf(page, employee), 'Final answer: ' + score);
    }
    await page.close();
  });

  test('every rule block the served page shows is the one kq035 explain gives, for every employee', async () => {
    const url = await serve(demo);
    const page = await watchedPage(browser);
    await openMonth(page, url + '?month=' + month);
    await assertExplanationsMatch(page, demo, true);
    assert.deepEqual(page.events, []);
    await page.close();
  });

  test('an address with an employee opens the month with that explanation, served and saved', async () => {
    const url = await serve(demo);
    const file = path.join(out, demo + '-addressed.html');
    fs.writeFileSync(file, monthOutput(['--format', 'html', ...connectionOptions(demo)]));
    for (const base of [url, pathToFileURL(file).href]) {
      const page = await watchedPage(browser);
      await openMonth(page, base + '?month=' + month + '&employee=E0010');
      await page.waitForSelector('dialog[open] .final', { timeout: 60000 });
      assert.match(await page.$eval('dialog[open] h2', (node) => node.textContent), /^Employee E0010: /, base);
      assert.deepEqual(await shownRuleBlocks(page), explainedRuleBlocks(explainJson(demo, 'E0010')), base);
      await page.close();
    }
  });

  test('the printed address opens the latest month with punches; a period without them is warned of', async () => {
    const twoMonths = prefix + '_two';
    runTool(['demo', '--employees', '4', '--months', '2', ...connectionOptions(twoMonths)]);
    const server = new Server(twoMonths, '127.0.0.1:0');
    servers.push(server);
    const printed = new URL(await server.printed);
    assert.equal(printed.searchParams.get('month'), '2007-02');
    const page = await watchedPage(browser);
    await openMonth(page, printed.origin + '/');
    assert.equal(new URL(page.url()).search, '?month=2007-02');
    assert.equal(await page.$eval('#message', (node) => (node.hidden ? '' : node.textContent)), '');
    await openMonth(page, printed.origin + '/?month=2009-05');
    assert.equal(await page.$eval('#message', (node) => node.textContent), 'the period 2009-05-01 to 2009-05-31 holds no punch records');
    await page.close();

    // Once the data holds a later month, the address without a period opens that one.
    sql(twoMonths, "INSERT INTO kqgl_sxb (员工编号, 打卡时间, 班型编号, 班型类别) VALUES ('E0001', '2007-04-02 08:00:00', 'B01', '1')");
    const opened = async () => (await fetch(printed.origin + '/', { redirect: 'manual' })).headers.get('location');
    const started = Date.now();
    let location = await opened();
    while (Date.now() - started < 60000 && location !== '/?month=2007-04') {
      await new Promise((resolve) => setTimeout(resolve, 1000));
      location = await opened();
    }
    assert.equal(location, '/?month=2007-04');
  });

  test('the downloads are what kq035 month prints: CSV with its byte-order mark, JSON, the workbook', async () => {
    const url = await serve(demo);
    const file = path.join(out, demo + '-downloads.html');
    fs.writeFileSync(file, monthOutput(['--format', 'html', ...connectionOptions(demo)]));
    const printed = Buffer.from(runTool(['month', '--month', month, '--format', 'csv', '--bom', ...connectionOptions(demo)]));
    const printedJson = Buffer.from(monthOutput(['--format', 'json', ...connectionOptions(demo)]));
    for (const base of [url + '?month=' + month, pathToFileURL(file).href]) {
      const page = await watchedPage(browser);
      await openMonth(page, base);
      const downloaded = await download(page, '#download-csv', path.join(out, 'downloads'));
      assert.ok(downloaded.equals(printed), base);
      if (base.startsWith('file:')) assert.ok((await download(page, '#download-json', path.join(out, 'downloads'))).equals(printedJson));
      await page.close();
    }
    const written = path.join(out, 'written.xlsx');
    monthOutput(['--format', 'xlsx', '--output', written, ...connectionOptions(demo)]);
    const page = await watchedPage(browser);
    await openMonth(page, url + '?month=' + month);
    const workbook = await download(page, '#download-xlsx', path.join(out, 'downloads'));
    assert.deepEqual(workbookParts(workbook), workbookParts(fs.readFileSync(written)));
    await page.close();
  });

  test('a changed punch shows within a minute, and at once when computed again', async () => {
    const changing = prefix + '_changing';
    makeDemo(changing, 6);
    const base = await serve(changing);
    const monthNow = async () => {
      const response = await fetch(base + 'api/month?month=' + month);
      assert.match(response.headers.get('last-modified'), /GMT$/);
      return response.json();
    };
    const before = await monthNow();
    sql(changing, "DELETE FROM kqgl_sxb WHERE 员工编号 = 'E0001'");
    const changed = expectedRows(changing);
    assert.notDeepEqual(changed, before);
    const started = Date.now();
    let seen = before;
    while (Date.now() - started < 60000 && JSON.stringify(seen) !== JSON.stringify(changed)) {
      await new Promise((resolve) => setTimeout(resolve, 1000));
      seen = await monthNow();
    }
    assert.deepEqual(seen, changed);
    console.log(`a changed punch shown after ${((Date.now() - started) / 1000).toFixed(1)} s`);

    sql(changing, "DELETE FROM kqgl_sxb WHERE 员工编号 = 'E0002'");
    const page = await watchedPage(browser);
    await openMonth(page, base + '?month=' + month);
    assert.match(await page.$eval('#computed-at', (node) => node.textContent), /^Computed at /);
    await page.click('#compute-again');
    await page.waitForSelector('body[data-state="complete"] #compute-again:not([disabled])', { timeout: 60000 });
    assert.deepEqual((await gridRows(page)).map((row) => [row.employee, row.answer]),
      monthEmployees(expectedRows(changing)).map((row) => [row.employee, row.answer]));
    await page.close();
  });

  test('the page passes axe-core without a serious or critical violation, served and saved', async () => {
    const url = await serve(demo);
    const file = path.join(out, demo + '-axe.html');
    fs.writeFileSync(file, monthOutput(['--format', 'html', ...connectionOptions(demo)]));
    for (const base of [url + '?month=' + month, pathToFileURL(file).href]) {
      const page = await watchedPage(browser);
      await openMonth(page, base);
      assert.deepEqual(await seriousViolations(page), [], base);
      await openExplanation(page, 'E0010');
      assert.deepEqual(await seriousViolations(page), [], base + ' with an explanation open');
      await page.close();
    }
  });

  test('the grid works from the keyboard: Tab reaches it, arrows move, Enter explains, Escape closes', async () => {
    const url = await serve(demo);
    const page = await watchedPage(browser);
    await openMonth(page, url + '?month=' + month);
    const focused = () => page.evaluate(() => {
      const node = document.activeElement;
      const line = node.closest('[data-employee]');
      return { employee: line ? line.dataset.employee : null, day: node.dataset.day || null,
        role: node.getAttribute('role'), label: node.getAttribute('aria-label') || node.textContent,
        outline: getComputedStyle(node).outlineStyle };
    });
    let presses = 0;
    for (; presses < 40 && (await focused()).employee === null; presses += 1) await page.keyboard.press('Tab');
    assert.deepEqual(await focused(), { employee: 'E0001', day: null, role: 'rowheader', label: 'E0001', outline: 'solid' });
    for (let i = 0; i < 6; i += 1) await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowDown');
    const cell = await focused();
    assert.equal(cell.employee, 'E0002');
    assert.equal(cell.day, '2007-01-01');
    assert.match(cell.label, /^2007-01-01: /);
    assert.equal(cell.outline, 'solid');
    await page.keyboard.press('Enter');
    await page.waitForSelector('dialog[open] .final', { timeout: 60000 });
    assert.match(await page.$eval('dialog[open] h2', (node) => node.textContent), /^Employee E0002: /);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('explanation').open, { timeout: 5000 });
    assert.deepEqual(await focused(), cell);
    await page.close();
  });

  test('printed, the grid is on A4 landscape with the legend and without the controls', async () => {
    const url = await serve(demo);
    const page = await watchedPage(browser);
    await openMonth(page, url + '?month=' + month);
    await page.emulateMediaType('print');
    const shown = await page.evaluate(() => Object.fromEntries(['choosers', 'tools', 'freshness', 'legend', 'grid', 'totals']
      .map((id) => [id, getComputedStyle(document.getElementById(id)).display !== 'none'])));
    assert.deepEqual(shown, { choosers: false, tools: false, freshness: false, legend: true, grid: true, totals: true });
    const printed = path.join(out, 'month-print.pdf');
    fs.writeFileSync(printed, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
    assert.match(execFileSync('pdfinfo', [printed], { encoding: 'utf8' }), /^Page size: +841\.\d+ x 59[45]\.\d+ pts \(A4\)$/m);
    const firstPage = execFileSync('pdftotext', ['-f', '1', '-l', '1', '-layout', printed, '-'], { encoding: 'utf8' });
    for (const part of ['E0001', 'every expected punch']) assert.ok(firstPage.includes(part), part);
    for (const control of ['Compute again', 'Sort by', 'Workbook']) assert.ok(!firstPage.includes(control), control);
    await page.close();
  });

  // The words of the grid's head, the legend and an explanation, as the page shows them.
  function shownWords(page) {
    return page.evaluate(() => ({
      language: document.documentElement.lang,
      title: document.getElementById('period-title').textContent,
      heads: Array.from(document.querySelectorAll('#grid-head [role="columnheader"]'), (node) => node.textContent).slice(0, 7),
      legend: document.querySelector('#legend li').children[1].textContent,
      marked: Array.from(document.querySelectorAll('[data-t]'), (node) => node.textContent),
      labels: Array.from(document.querySelectorAll('[data-t-attr]'), (node) => node.dataset.tAttr.split(' ')
        .map((name) => node.getAttribute(name))).flat(),
    }));
  }

  async function explanationWords(page, employee) {
    await openExplanation(page, employee);
    const words = await page.evaluate(() => ({
      title: document.querySelector('dialog[open] h2').textContent,
      rules: Array.from(document.querySelectorAll('dialog[open] table.rules th'), (node) => node.textContent).slice(0, 4),
      final: document.querySelector('dialog[open] .final').textContent,
      reason: document.querySelector('dialog[open] .reason')?.textContent ?? '',
      notes: Array.from(document.querySelectorAll('dialog[open] table.days-that-matter tr td:nth-child(2)'),
        (node) => node.textContent.split('\n')).flat(),
    }));
    await page.click('#close-explanation');
    return words;
  }

  const CHINESE = /[\u4e00-\u9fff]/;
  const inChinese = {
    language: 'zh-CN', title: '2007年1月', heads: ['员工', '得分', '类别', '未打卡', '迟到', '早退', '01\n周一'],
    legend: '应打的卡全部已打',
  };
  const inEnglish = {
    language: 'en', title: '2007-01', heads: ['employee', 'answer', 'kind', 'missed', 'late', 'early', '01\nMon'],
    legend: 'every expected punch',
  };

  // A reason that the JSON holds in English, shown in Chinese: no English word left but the names
  // of tables and commands.
  function assertChineseSentence(text) {
    assert.ok(CHINESE.test(text), text);
    assert.doesNotMatch(text.replace(/kqgl_\w+|kq035 \w+/g, ''), /[A-Za-z]{3,}/, text);
  }

  function assertWords(words, expected) {
    assert.deepEqual({ language: words.language, title: words.title, heads: words.heads, legend: words.legend }, expected);
    // Every word of index.html is translated, or none.
    for (const text of [...words.marked, ...words.labels]) assert.equal(CHINESE.test(text), expected.language === 'zh-CN', text);
  }

  async function switchTo(page, language) {
    await Promise.all([page.waitForNavigation(), page.click(`#languages [data-language="${language}"]`)]);
    await page.waitForSelector('body[data-state="complete"]', { timeout: 60000 });
  }

  test('the page speaks the browser\'s language, its switch changes it, and the address keeps it', async () => {
    const url = await serve(demo);
    const page = await watchedPage(browser);
    await page.setExtraHTTPHeaders({ 'Accept-Language': 'zh-CN,zh;q=0.9,en;q=0.8' });
    await openMonth(page, url + '?month=' + month);
    assertWords(await shownWords(page), inChinese);
    await page.screenshot({ path: path.join(out, 'month-page-zh-CN.png') });
    const explained = await explanationWords(page, 'E0010');
    assert.deepEqual({ ...explained, notes: undefined },
      { title: '员工 E0010：75（计分）', rules: ['类别', '次数', '规则', '条件'], final: '最终答复：75', reason: '', notes: undefined });
    // The days that matter, which the JSON says in English, in Chinese.
    assert.ok(explained.notes.length > 5);
    explained.notes.forEach(assertChineseSentence);
    for (const employee of ['E0003', 'E0048']) assertChineseSentence((await explanationWords(page, employee)).reason);
    assert.deepEqual(await seriousViolations(page), []);
    await page.evaluate(() => {
      window.scrollTo(0, 0);
      document.getElementById('grid-frame').scrollTop = 0;
    });
    await openExplanation(page, 'E0010');
    await page.screenshot({ path: path.join(out, 'explanation-zh-CN.png') });
    await page.click('#close-explanation');

    // The switch keeps the period; the address says the language, so that a link opens in it.
    await switchTo(page, 'en');
    assert.deepEqual(Object.fromEntries(new URL(page.url()).searchParams), { month, lang: 'en' });
    assertWords(await shownWords(page), inEnglish);
    assert.deepEqual(await seriousViolations(page), []);
    await openMonth(page, url + '?month=' + month + '&lang=en');
    assertWords(await shownWords(page), inEnglish);
    await switchTo(page, 'zh-CN');
    assert.equal(new URL(page.url()).searchParams.get('lang'), 'zh-CN');
    assertWords(await shownWords(page), inChinese);

    // The year view too: its title, its months.
    await openMonth(page, url + '?year=2007&lang=zh-CN');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('period-title').textContent,
      ...Array.from(document.querySelectorAll('#grid-head [role="columnheader"]'), (node) => node.textContent).slice(0, 3)]),
    ['2007年', '员工', '1月', '2月']);

    await page.setExtraHTTPHeaders({ 'Accept-Language': 'en-US,en;q=0.9' });
    await openMonth(page, url + '?month=' + month);
    assertWords(await shownWords(page), inEnglish);
    await page.screenshot({ path: path.join(out, 'month-page-en.png') });
    // The explanation in English, taken as the Chinese one is: at the top of the page.
    await openExplanation(page, 'E0010');
    await page.screenshot({ path: path.join(out, 'explanation.png') });
    await page.click('#close-explanation');
    assert.deepEqual(page.events, []);
    await page.close();
  });

  test('the saved page opens in the tool\'s language, and its switch works from file://', async () => {
    const file = path.join(out, demo + '-zh-CN.html');
    const locale = { LANG: 'zh_CN.UTF-8', ...(process.env.KQ_TEST_LOCALES ? { LOCPATH: process.env.KQ_TEST_LOCALES } : {}) };
    fs.writeFileSync(file, toolAnswer(['month', '--month', month, '--format', 'html', ...connectionOptions(demo)], [1], locale));
    const page = await watchedPage(browser);
    await openMonth(page, pathToFileURL(file).href);
    assertWords(await shownWords(page), inChinese);
    const explained = await explanationWords(page, 'E0010');
    assert.equal(explained.final, '最终答复：75');
    assert.ok(explained.notes.length > 5);
    explained.notes.forEach(assertChineseSentence);
    for (const employee of ['E0003', 'E0048']) assertChineseSentence((await explanationWords(page, employee)).reason);
    assert.deepEqual(await seriousViolations(page), []);
    await switchTo(page, 'en');
    assert.equal(new URL(page.url()).searchParams.get('lang'), 'en');
    assertWords(await shownWords(page), inEnglish);
    assert.deepEqual(page.events, []);
    await page.close();
  });

  test('the year view shows each month of kq035 year, its counts in the tooltip, and the totals', async () => {
    const url = await serve(demo);
    const page = await watchedPage(browser);
    await openMonth(page, url + '?year=2007');
    const printed = JSON.parse(runTool(['year', '--year', '2007', '--format', 'json', ...connectionOptions(demo)]));
    const shown = (await scannedRows(page)).rows.map((row) => row.cells.map((cell) => [cell.text, cell.title]));
    assert.equal(shown.length, printed.employees.length);
    for (const [index, row] of printed.employees.entries()) {
      const cells = shown[index];
      assert.equal(cells[0][0], row.employee);
      for (const [m, month] of row.months.entries()) {
        assert.equal(cells[1 + m][0], month.answer ?? '', row.employee + ' ' + month.month);
        if (typeof month.late === 'number') {
          assert.ok(cells[1 + m][1].includes(`late ${month.late}, early ${month.early}, missed ${month.missed}`), cells[1 + m][1]);
        }
      }
      assert.deepEqual(cells.slice(13).map((cell) => cell[0]), [row.late, row.early, row.missed].map(String));
    }
    assert.deepEqual(await page.$$eval('#grid-head [role="columnheader"]', (nodes) => nodes.map((node) => node.textContent)),
      ['employee', 'Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec', 'late', 'early', 'missed']);
    await page.screenshot({ path: path.join(out, 'year-page.png') });
    // A period of two months names each month over its first day.
    await openMonth(page, url + '?from=2007-01-15&to=2007-02-14');
    const heads = await page.$$eval('#grid-head .c-day', (nodes) => nodes.map((node) => node.textContent.split('\n')[0]));
    assert.equal(heads[0], 'Jan');
    assert.equal(heads[17], 'Feb');
    assert.equal(heads[1], '16');
    await page.close();
  });

  test('ids, shifts and remarks that hold script and markup show as text and run nothing', async () => {
    const url = await serve(hostile);
    const page = await watchedPage(browser);
    await openMonth(page, url + '?month=' + month);
    const rows = await assertGridMatches(page, hostile);
    assert.ok(rows.some((row) => row.employee === HOSTILE_ID && row.idText === HOSTILE_ID));
    // The employee that failed shows as failed on every day; the others show as ever.
    const failed = rows.filter((row) => row.kind === 'failed')
      .map((row) => [row.employee, Array.from(new Set(row.states.map(([, status]) => status)))]);
    assert.equal(failed.length, 1);
    assert.match(failed[0][0], /^E0002.+x$/);
    assert.deepEqual(failed[0][1], ['failed']);
    await explanationOf(page, HOSTILE_ID);
    await assertNothingRan(page);
    await page.close();
  });

  test('the saved page opens from file:// and shows the same grid, inert', async () => {
    for (const database of [demo, hostile]) {
      const file = path.join(out, database + '.html');
      const html = monthOutput(['--format', 'html', ...connectionOptions(database)]);
      assert.match(html, /<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'sha256-/);
      assert.doesNotMatch(html, /unsafe-inline|src="http|href="http/);
      fs.writeFileSync(file, html);
      const page = await watchedPage(browser);
      await openMonth(page, pathToFileURL(file).href);
      await assertGridMatches(page, database);
      if (database === demo) await assertExplanationsMatch(page, database, false);
      await assertNothingRan(page);
      await page.close();
    }
  });

  test('beyond loopback a request without the token gets 401, and the printed address opens the page', async () => {
    const server = new Server(demo, '0.0.0.0:0');
    servers.push(server);
    const printed = new URL(await server.printed);
    const token = printed.searchParams.get('token');
    assert.equal(printed.searchParams.get('month'), month);
    assert.match(token, /^[0-9a-f]{64}$/);
    const base = 'http://127.0.0.1:' + printed.port;
    for (const [where, headers] of [['/', {}], ['/api/health', {}], ['/api/month?month=' + month, {}],
      ['/api/health', { Authorization: 'Bearer ' + token.slice(0, -1) + (token.endsWith('0') ? '1' : '0') }],
      ['/api/health', { Cookie: 'kq035_token=nope' }]]) {
      const response = await plainFetch(base + where, { headers });
      assert.equal(response.status, 401, where);
      assert.match((await response.json()).error, /token/);
    }
    assert.equal((await fetch(base + '/api/health', { headers: { Authorization: 'Bearer ' + token } })).status, 200);
    const page = await watchedPage(browser);
    await openMonth(page, base + printed.search);
    assert.equal(new URL(page.url()).search, '?month=' + month);
    await page.close();
  });

  test('the API serves GET only, answers errors as JSON and sends its security headers', async () => {
    const base = (await serve(demo)).replace(/\/$/, '');
    assert.equal((await plainFetch(base + '/api/health')).status, 401, 'loopback needs the token too');
    const health = await fetch(base + '/api/health');
    assert.deepEqual(await health.json(), { status: 'ok' });
    const policy = health.headers.get('content-security-policy');
    assert.match(policy, /script-src 'self'/);
    assert.doesNotMatch(policy, /unsafe-inline/);
    assert.equal(health.headers.get('x-content-type-options'), 'nosniff');
    for (const [where, method, status] of [
      ['/api/health', 'POST', 405], ['/api/month?month=' + month, 'DELETE', 405], ['/api/nothing', 'GET', 404],
      ['/api/month?month=2007-13', 'GET', 400], ['/api/month?month=2007-1', 'GET', 400],
      ['/api/month/rows?from=2007-01-01&to=2009-01-01', 'GET', 400], ['/api/month', 'GET', 400],
      ['/api/explain?month=' + month, 'GET', 400]]) {
      const response = await fetch(base + where, { method });
      assert.equal(response.status, status, method + ' ' + where);
      assert.equal(typeof (await response.json()).error, 'string', where);
    }
    const rebound = await new Promise((resolve, reject) => {
      const port = new URL(base).port;
      http.get({ host: '127.0.0.1', port, path: '/api/health',
        headers: { Host: 'rebound.example:' + port, Authorization: 'Bearer ' + tokens.get(port) } }, (response) => {
        response.resume();
        resolve(response.statusCode);
      }).on('error', reject);
    });
    assert.equal(rebound, 403, 'a request naming another host');
    const printed = JSON.parse(runTool(['month', '--month', month, '--format', 'json', ...connectionOptions(demo)]));
    assert.deepEqual(await (await fetch(base + '/api/month?month=' + month)).json(), printed);
    const explained = JSON.parse(toolAnswer(['explain', 'E0010', '--month', month, '--format', 'json', ...connectionOptions(demo)]));
    const key = monthEmployees(printed).find((row) => row.employee === 'E0010').key;
    assert.equal(key, Buffer.from('E0010').toString('hex'));
    assert.deepEqual(await (await fetch(base + '/api/explain?key=' + key + '&month=' + month)).json(), explained);
  });

  test('a month of 1,000 employees is complete on screen within 3 seconds', async () => {
    const large = prefix + '_large';
    makeDemo(large, 1000);
    const url = await serve(large);
    const page = await watchedPage(browser);
    const computing = await openMonth(page, url + '?month=' + month);
    const computed = await openMonth(page, url + '?month=' + month);
    // Only the rows in sight are in the document; scrolled through, the grid holds every row.
    assert.equal(await page.$eval('#grid', (grid) => grid.getAttribute('aria-rowcount')), '1001');
    assert.ok(await renderedRowCount(page) < 100);
    const expected = monthEmployees(expectedRows(large));
    assert.deepEqual((await gridRows(page)).map((row) => [row.employee, row.answer]),
      expected.map((row) => [row.employee, row.answer]));
    // Sorted and filtered, the rows shown are the ones asked for, numbered from the head row.
    await page.select('#sort', 'answer');
    const best = expected.filter((row) => row.status === 'score').map((row) => Number(row.answer))
      .reduce((a, b) => Math.max(a, b));
    assert.equal(Number(await page.$eval('#grid-body [aria-rowindex="2"]', (line) => line.dataset.answer)), best);
    await page.type('#filter', 'E0999');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('grid').getAttribute('aria-rowcount'),
      Array.from(document.querySelectorAll('#grid-body [data-employee]'), (line) => line.dataset.employee)]), ['2', ['E0999']]);
    await page.$eval('#filter', (input) => { input.value = ''; input.dispatchEvent(new Event('input')); });
    await page.select('#sort', 'employee');
    // Ctrl+End reaches the last row, which was not in the document.
    await page.focus('#grid-body [tabindex="0"]');
    await page.keyboard.down('Control');
    await page.keyboard.press('End');
    await page.keyboard.up('Control');
    assert.deepEqual(await page.evaluate(() => [document.activeElement.parentElement.dataset.employee,
      document.activeElement.parentElement.getAttribute('aria-rowindex'), document.activeElement.dataset.day]),
    [expected[999].employee, '1001', '2007-01-31']);
    console.log(`month page, 1,000 employees: complete on screen in ${computing.toFixed(2)} s while computed, ` +
      `${computed.toFixed(2)} s once computed`);
    if (!sanitized) assert.ok(computed <= 3, `${computed} s`);
    // Saved, the month comes in several blocks; an employee of a later block explains itself.
    const saved = path.join(out, large + '.html');
    const html = monthOutput(['--format', 'html', ...connectionOptions(large)]);
    fs.writeFileSync(saved, html);
    const savedSeconds = await openMonth(page, pathToFileURL(saved).href);
    assert.deepEqual((await gridRows(page)).map((row) => [row.employee, row.answer]),
      expected.map((row) => [row.employee, row.answer]));
    await openExplanation(page, 'E0999');
    assert.equal(await page.$eval('dialog .final', (node) => node.textContent), 'Final answer: ' + expected[998].answer);
    assert.deepEqual(await shownRuleBlocks(page), explainedRuleBlocks(explainJson(large, 'E0999')));
    await page.click('#close-explanation');
    console.log(`saved month page, 1,000 employees: ${(Buffer.byteLength(html) / 1024).toFixed(0)} KiB, complete in ${savedSeconds.toFixed(2)} s`);
    // The year of the same employees: figures to read, not a limit to pass.
    const yearComputing = await openMonth(page, url + '?year=2007');
    const yearComputed = await openMonth(page, url + '?year=2007');
    assert.equal(await page.$eval('#grid', (grid) => grid.getAttribute('aria-rowcount')), '1001');
    assert.ok(await renderedRowCount(page) < 100);
    console.log(`year page, 1,000 employees: complete on screen in ${yearComputing.toFixed(2)} s while computed, ` +
      `${yearComputed.toFixed(2)} s once computed`);
    await page.close();
  });
});

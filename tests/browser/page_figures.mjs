// The saved month page's figures in Debian's headless Chromium: opened from file://, the seconds
// to its first rows and to its whole month, the largest resident memory of any of the browser's
// processes, the document's nodes, the longest frame while it scrolls a screenful a frame, and the
// milliseconds a filter and a sort take to answer.
// Prints one JSON object. Usage: node page_figures.mjs PAGE.html
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { findChromium } from './chromium.mjs';

const file = process.argv[2];

// The processes started by the browser, its own first.
function browserTree(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const parent = Number(fs.readFileSync(`/proc/${name}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // ended meanwhile
    }
  }
  const tree = [];
  for (const queue = [root]; queue.length > 0;) {
    const pid = queue.shift();
    tree.push(pid);
    queue.push(...(children.get(pid) || []));
  }
  return tree;
}

// The highest resident set any one of the browser's processes reached, in MiB (VmHWM).
function peakMiB(root) {
  let most = 0;
  for (const pid of browserTree(root)) {
    try {
      const match = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmHWM:\s+(\d+) kB/m);
      if (match) most = Math.max(most, Number(match[1]) / 1024);
    } catch {
      // ended meanwhile
    }
  }
  return most;
}

// Milliseconds from the change of a control to the grid drawn again.
function timedChange(page, change) {
  return page.evaluate(async (what) => {
    const started = performance.now();
    if (what.filter !== undefined) {
      const input = document.getElementById('filter');
      input.value = what.filter;
      input.dispatchEvent(new Event('input'));
    } else {
      const select = document.getElementById('sort');
      select.value = what.sort;
      select.dispatchEvent(new Event('change'));
    }
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    return performance.now() - started;
  }, change);
}

// The longest time between two frames while the grid scrolls down, a screenful each frame.
function longestScrollFrame(page) {
  return page.evaluate(async () => {
    const frame = document.getElementById('grid-frame');
    const frameDrawn = () => new Promise((resolve) => requestAnimationFrame(resolve));
    await frameDrawn();
    let longest = 0;
    let last = performance.now();
    for (let step = 0; step < 120; step += 1) {
      frame.scrollTop += frame.clientHeight;
      await frameDrawn();
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }
    return longest;
  });
}

const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: findChromium(), headless: true, args, protocolTimeout: 600000,
  userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'kq035-chromium-')), defaultViewport: { width: 1400, height: 900 },
});
try {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(file).href, { timeout: 600000, waitUntil: 'domcontentloaded' });
  await page.waitForSelector('body[data-state="complete"], body[data-state="failed"]', { timeout: 600000 });
  const figures = await page.evaluate(() => ({
    state: document.body.dataset.state,
    first_rows_seconds: Number(document.body.dataset.firstRowsMs) / 1000,
    complete_seconds: Number(document.body.dataset.completeMs) / 1000,
    employees: Number(document.getElementById('grid').getAttribute('aria-rowcount')) - 1,
    document_nodes: document.getElementsByTagName('*').length,
  }));
  figures.scroll_longest_frame_ms = await longestScrollFrame(page);
  figures.filter_ms = await timedChange(page, { filter: '99' });
  figures.unfilter_ms = await timedChange(page, { filter: '' });
  figures.sort_ms = await timedChange(page, { sort: 'answer' });
  figures.browser_peak_mib = peakMiB(browser.process().pid);
  figures.file_mib = fs.statSync(file).size / (1 << 20);
  console.log(JSON.stringify(figures));
} finally {
  await browser.close();
}

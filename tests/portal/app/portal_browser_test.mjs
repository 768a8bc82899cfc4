// The portal in headless chromium: each role sees its calls and is refused the others',
// also by forged addresses and parameters; forms without their token are refused; the
// PDF download reads back; logout ends the session. Run by portal_browser_test.sh.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(path.join(process.env.PW_DIR, 'package.json'));
const { chromium, request } = require('playwright-core');

const base = process.env.PORTAL_URL;
const password = process.env.PORTAL_PASSWORD;
const work = process.env.WORK_DIR;
const snapshots = process.env.PORTAL_SNAPSHOTS || '';

let failures = 0;
function check(ok, text) {
  if (ok) {
    console.log('ok   ' + text);
  } else {
    failures++;
    console.log('FAIL ' + text);
  }
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pbx-portal-chromium-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.CHROMIUM,
  headless: true,
  // Chromium starts as root only without its sandbox; the date fields follow --lang
  args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--lang=ru-RU',
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  viewport: { width: 1280, height: 800 },
  locale: 'ru-RU',
  acceptDownloads: true,
});
const page = context.pages()[0] ?? await context.newPage();
const consoleErrors = [];
// A refused script, style or frame shows as a console error naming the policy.
page.on('console', (m) => {
  if (m.type() === 'error' && /Content Security Policy|Refused to/i.test(m.text())) consoleErrors.push(m.text());
});

async function snapshot(name) {
  if (snapshots) await page.screenshot({ path: path.join(snapshots, name + '.png'), fullPage: true });
}
async function status(url) {
  const r = await context.request.get(base + url, { maxRedirects: 0 });
  return r.status();
}
async function tableText() {
  return page.locator('table.data').innerText();
}
async function login(name) {
  await context.clearCookies();
  await page.goto(base + '/login');
  await page.fill('#login', name);
  await page.fill('#password', password);
  await Promise.all([page.waitForURL((u) => !u.pathname.startsWith('/login')), page.click('#submit')]);
}
async function logout() {
  await Promise.all([page.waitForURL(/\/login$/), page.click('#logout')]);
}
const numbers = {
  head: '84951110001', employee1: '84951110002', employee2: '84951110003', otherDepartment: '84952220001',
};
function sees(text, list) { return list.every((n) => text.includes(n)); }
function seesNone(text, list) { return list.every((n) => !text.includes(n)); }

try {
  // --- the login page: headers, cookies, refusals ------------------------------------
  const first = await page.goto(base + '/login');
  const h = first.headers();
  check(h['content-security-policy']?.includes("default-src 'self'") &&
        !h['content-security-policy'].includes('unsafe-inline'), 'CSP default-src self, no unsafe-inline');
  check(h['x-frame-options'] === 'DENY' && h['x-content-type-options'] === 'nosniff' && !!h['referrer-policy'],
        'X-Frame-Options, X-Content-Type-Options, Referrer-Policy');
  await snapshot('portal-login');
  // The error pages carry the same headers and say nothing of the program.
  for (const url of ['/no-such-page', '/calls/all']) {
    const r = await context.request.get(base + url, { maxRedirects: 0 });
    const eh = r.headers();
    check(eh['x-frame-options'] === 'DENY' && eh['content-security-policy']?.includes("default-src 'self'"),
          `headers on ${url} (${r.status()})`);
  }
  const notFound = await context.request.get(base + '/no-such-page');
  check(notFound.status() === 404 && (await notFound.text()).includes('Такой страницы нет'), 'a page of our own for 404');
  // Behind a proxy on this computer (trustProxy=1) its https makes the cookies Secure;
  // without it they are not. (A context of its own: these cookies stay out of the browser's.)
  const loginCookie = async (headers) => {
    const side = await request.newContext();
    const r = await side.get(base + '/login', { headers });
    const value = r.headersArray().find((x) => x.name.toLowerCase() === 'set-cookie')?.value ?? '';
    await side.dispose();
    return value;
  };
  const proxiedCookie = await loginCookie({ 'X-Forwarded-Proto': 'https' });
  check(/;\s*Secure/.test(proxiedCookie), "the proxy's https: Secure cookie: " + proxiedCookie);
  const plainCookie = await loginCookie({});
  check(plainCookie.includes('HttpOnly') && !/;\s*Secure/.test(plainCookie), 'plain HTTP: no Secure: ' + plainCookie);

  const noToken = await context.request.post(base + '/login', { form: { login: 'Admin', password }, maxRedirects: 0 });
  check(noToken.status() === 403, 'login without the form token refused: ' + noToken.status());
  const wrongToken = await context.request.post(base + '/login',
    { form: { login: 'Admin', password, csrf: 'a'.repeat(64) }, maxRedirects: 0 });
  check(wrongToken.status() === 403, 'login with a wrong form token refused: ' + wrongToken.status());

  await page.fill('#login', 'Admin');
  await page.fill('#password', 'wrong-password');
  await page.click('#submit');
  check((await page.locator('#login-error').innerText()).includes('Неверное имя пользователя или пароль'),
        'a wrong password is told');
  check(await status('/calls/all') === 303, 'no session: the pages send to the login');

  // --- the employee -------------------------------------------------------------------
  await login('Сидорова');
  check(page.url().endsWith('/calls/own'), 'employee lands on own calls: ' + page.url());
  const session = (await context.cookies()).find((c) => c.name === 'talvora_sid');
  check(session && session.httpOnly && session.sameSite === 'Strict', 'session cookie HttpOnly, SameSite=Strict');
  const pageResponse = await page.goto(base + '/calls/own');
  check(pageResponse.headers()['cache-control'] === 'no-store', 'a page of calls is not cached');
  let text = await tableText();
  check(sees(text, [numbers.employee1, numbers.employee2]) && seesNone(text, [numbers.head, numbers.otherDepartment]),
        'employee sees exactly their own calls');
  check(!(await page.locator('nav').innerText()).includes('Все звонки'), 'employee has no link to all calls');
  await snapshot('portal-calls-own');
  for (const [url, expected] of [
    ['/calls/all', 403], ['/calls/unit', 403], ['/calls/unit?unit=d2', 403], ['/calls/unit?unit=d1', 403],
    ['/calls/all.pdf', 403], ['/calls/all.xlsx', 403], ['/calls/own?unit=d2', 400], ['/calls/own?owner_ext=101', 400],
    ["/calls/own?number=1'%20or%20'1'='1", 400], ['/calls/own?sort=pwd', 400], ['/calls/own?from=2027-13-01', 400],
    ['/totals?unit=d2', 403], ['/chart?unit=d2', 403], ['/calls/own?page=0', 400], ['/alerts', 403],
    ['/alerts?open=0', 403],
  ]) {
    check(await status(url) === expected, `employee ${url} → ${expected}`);
  }
  const forged = await context.request.get(base + '/calls/unit?unit=d2');
  const forgedText = await forged.text();
  check(seesNone(forgedText, [numbers.otherDepartment]) && !/select |from ats_/i.test(forgedText),
        'the refusal shows neither calls nor SQL');
  await page.goto(base + '/totals?by=employee');
  text = await tableText();
  check(text.includes('Сидорова') && !text.includes('Петров') && !text.includes('Кузнецов'),
        'employee totals: only their own');
  await logout();

  // --- the head of the first department -----------------------------------------------
  await login('Петров');
  check(page.url().endsWith('/calls/unit'), 'head lands on the unit calls: ' + page.url());
  text = await tableText();
  check(sees(text, [numbers.head, numbers.employee1, numbers.employee2]) && seesNone(text, [numbers.otherDepartment]),
        "head sees the department's calls, not the other department's");
  await snapshot('portal-calls-unit');
  await page.goto(base + '/calls/own');
  text = await tableText();
  check(sees(text, [numbers.head]) && seesNone(text, [numbers.employee1, numbers.otherDepartment]),
        'head: own calls are their own');
  for (const [url, expected] of [['/calls/all', 403], ['/calls/unit?unit=d2', 403], ['/calls/unit?unit=v1', 403],
    ['/totals?unit=d2', 403], ['/calls/unit?unit=d1', 200], ['/alerts', 403]]) {
    check(await status(url) === expected, `head ${url} → ${expected}`);
  }
  await page.goto(base + '/totals?by=employee');
  text = await tableText();
  check(text.includes('Петров') && text.includes('Сидорова') && !text.includes('Кузнецов'),
        'head totals: the department only');
  const rows = await page.locator('table.data tbody tr td:first-child').allInnerTexts();
  check(rows[0] === 'Сидорова', 'totals: the top spender first: ' + rows.join(','));
  await snapshot('portal-totals');
  await page.goto(base + '/totals?by=division');
  text = await tableText();
  check(text.includes('Расчётный') && !text.includes('Приёмка'), "head division totals: not the other department's");
  await logout();

  // --- the administrator --------------------------------------------------------------
  await login('Admin');
  check(page.url().endsWith('/calls/all'), 'administrator lands on all calls: ' + page.url());
  text = await tableText();
  check(sees(text, Object.values(numbers)), 'administrator sees every call');
  await snapshot('portal-calls-all');
  // The administrator's unit page: one unit at a time, chosen from all of them.
  await page.goto(base + '/calls/unit?unit=d2');
  text = await tableText();
  check(sees(text, [numbers.otherDepartment]) && seesNone(text, [numbers.head, numbers.employee1]),
        "administrator: one department's calls");
  check(await page.locator('#unit option').count() === 4, 'administrator: every department and division offered');
  await page.goto(base + '/calls/all');
  // Pages of 50 on the server: the first has the latest calls, the next the rest.
  check((await page.locator('table.data tbody tr').count()) === 50 &&
        (await page.locator('.pager').innerText()).includes('Страница 1 из 2'), 'the first page: 50 of 64 rows');
  await Promise.all([page.waitForURL(/page=2/), page.click('#next')]);
  text = await tableText();
  check((await page.locator('table.data tbody tr').count()) === 14 && text.includes('84953330001') &&
        seesNone(text, Object.values(numbers)), 'the second page: the 14 earliest');
  // Sorted by the number on the server, across the pages: the smallest numbers first.
  await page.goto(base + '/calls/all?sort=callNumb&dir=asc');
  const firstNumbers = await page.locator('table.data tbody tr td:nth-child(3)').allInnerTexts();
  check(firstNumbers[0] === numbers.head && firstNumbers[3] === '84952220001' && firstNumbers[4] === '84953330001',
        'sorted by number: ' + firstNumbers.slice(0, 5).join(','));
  await page.goto(base + '/calls/all');
  // Sorting by a column's caption reorders the rows on the server.
  await Promise.all([page.waitForURL(/sort=/), page.locator('table.data thead th a').nth(0).click()]);
  check(page.url().includes('dir=asc'), 'a caption sorts: ' + page.url());
  // Search by number.
  await page.fill('#number', '2220001');
  await Promise.all([page.waitForURL(/number=2220001/), page.click('#search')]);
  text = await tableText();
  check(sees(text, [numbers.otherDepartment]) && seesNone(text, [numbers.head, numbers.employee1]),
        'search by number');
  // Downloads.
  const pdf = await context.request.get(base + '/calls/all.pdf');
  check(pdf.status() === 200 && pdf.headers()['content-type'] === 'application/pdf', 'PDF download');
  const pdfPath = path.join(work, 'calls.pdf');
  fs.writeFileSync(pdfPath, await pdf.body());
  if (snapshots) fs.copyFileSync(pdfPath, path.join(snapshots, 'portal-calls-all.pdf'));
  const pdfText = execFileSync('pdftotext', ['-layout', pdfPath, '-'], { encoding: 'utf8' });
  check(sees(pdfText, Object.values(numbers)), 'the PDF holds every call');
  const xlsx = await context.request.get(base + '/calls/all.xlsx');
  const xlsxBody = await xlsx.body();
  check(xlsx.status() === 200 && xlsxBody.subarray(0, 2).toString() === 'PK', 'Excel download');
  check((await context.request.get(base + '/totals.xlsx?by=department')).status() === 200, 'totals Excel download');
  await page.goto(base + '/totals?by=department');
  text = await tableText();
  check(text.indexOf('Склад') >= 0 && text.indexOf('Склад') < text.indexOf('Бухгалтерия'),
        'department totals, the top spender first');
  check(text.includes('Склад <i>"№2"</i>') && await page.locator('table.data i').count() === 0,
        'a name with markup is shown as text');
  await page.goto(base + '/calls/unit');
  check(await page.locator('#unit i').count() === 0 &&
        (await page.locator('#unit').innerText()).includes('Склад <i>"№2"</i>'), 'and in the choice of units');
  await page.goto(base + '/totals?by=day');
  check(await page.locator('.chart svg').count() === 1, 'totals by day: a chart');
  await page.goto(base + '/chart');
  check(await page.locator('#chart svg').count() === 1, 'chart per day of the month');
  await snapshot('portal-chart-days');
  await page.goto(base + '/chart?per=month');
  check(await page.locator('#chart svg').count() === 1, 'chart per month of the year');
  await snapshot('portal-chart-months');
  // The raised alerts: the administrator's page, linked from the navigation.
  await Promise.all([page.waitForURL(/\/alerts/), page.click('nav a[href="/alerts"]')]);
  text = await tableText();
  check(text.includes('Международные звонки ночью') && text.includes('Критично'), 'administrator sees the alerts: ' + text);
  check(await status('/alerts?sort=pwd') === 400, 'alerts: an unknown sort key refused');
  await snapshot('portal-alerts');

  // The logout form without its token is refused and the session stays.
  const noCsrf = await context.request.post(base + '/logout', { form: {}, maxRedirects: 0 });
  check(noCsrf.status() === 403, 'logout without the form token refused: ' + noCsrf.status());
  check(await status('/calls/all') === 200, 'the session stayed');
  await page.goto(base + '/calls/all');
  await logout();
  check(await status('/calls/all') === 303, 'after logout the pages send to the login');
  check((await context.cookies()).every((c) => c.name !== 'talvora_sid' || c.value === ''), 'the session cookie is gone');

  // Too many wrong passwords for one name: refused for a while, even with the right one.
  for (let i = 0; i < 5; i++) {
    await page.goto(base + '/login');
    await page.fill('#login', 'Петров');
    await page.fill('#password', 'guess-' + i);
    await page.click('#submit');
  }
  await page.goto(base + '/login');
  await page.fill('#login', 'Петров');
  await page.fill('#password', password);
  const limited = await Promise.all([page.waitForResponse((r) => r.url().endsWith('/login') &&
                                                          r.request().method() === 'POST'), page.click('#submit')]);
  check(limited[0].status() === 429, 'login limited after 5 failures: ' + limited[0].status());

  // Over TLS the cookies are Secure and the browser is told to stay on https.
  const tls = await request.newContext({ ignoreHTTPSErrors: true });
  const tlsLogin = await tls.get(process.env.PORTAL_TLS_URL + '/login');
  const tlsCookie = tlsLogin.headersArray().find((x) => x.name.toLowerCase() === 'set-cookie')?.value ?? '';
  check(tlsLogin.status() === 200 && /;\s*Secure/.test(tlsCookie) && /HttpOnly/.test(tlsCookie),
        'TLS: the page answers and its cookie is Secure: ' + tlsCookie);
  check(!!tlsLogin.headers()['strict-transport-security'], 'TLS: Strict-Transport-Security');
  await tls.dispose();

  check(consoleErrors.length === 0, 'the browser refused nothing by the CSP: ' + consoleErrors.join(' | '));
} catch (e) {
  failures++;
  console.log('FAIL ' + (e.stack || e));
} finally {
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(failures === 0 ? 'portal browser test: all passed' : `portal browser test: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);

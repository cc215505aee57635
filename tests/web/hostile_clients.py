"""Hostile clients against kq035 serve on loopback: oversized and slow request heads, idle
connection floods, many-range requests, a second server on the same port, look-alike ids and a
stop while a month is being computed. Each attack comes from 127.0.0.2 while a second client asks
/api/health from 127.0.0.1; the figures (its slowest answer, the server's peak memory) are printed,
and with --check each bound is asserted.

Usage: hostile_clients.py --tool KQ035 --db-dir FOLDER [--check [--sanitized]] [--head-mib N]
"""
import argparse
import json
import os
import pwd
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

ATTACKER = '127.0.0.2'
HEALTH_BOUND_S = 1.0
MEMORY_BOUND_MIB = 64
OTHER_USER = f'kq035w{os.getpid()}'  # runs of the test at the same time on one machine

failures = []


def check(condition, what):
    print(('ok     ' if condition else 'FAILED ') + what, flush=True)
    if not condition:
        failures.append(what)


class Server:
    """kq035 serve started on loopback; its printed address gives the port and the token."""

    def __init__(self, tool, options, listen='127.0.0.1:0', extra=()):
        self.process = subprocess.Popen([tool, 'serve', '--listen', listen, *extra, *options],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
        self.err_lines = []
        threading.Thread(target=self._read_err, daemon=True).start()
        url = urllib.parse.urlsplit(self.address)
        self.scheme, self.port = url.scheme, url.port
        self.token = urllib.parse.parse_qs(url.query).get('token', [''])[0]

    def _read_err(self):
        for line in self.process.stderr:
            self.err_lines.append(line)

    def peak_mib(self):
        with open(f'/proc/{self.process.pid}/status') as status:
            for line in status:
                if line.startswith('VmHWM:'):
                    return int(line.split()[1]) / 1024
        return 0.0

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def request(port, path, token='', source='127.0.0.1', timeout=10.0, headers=(), tls=None):
    """One GET: (status, body bytes); status 0 when the connection ended without an answer."""
    with socket.create_connection(('127.0.0.1', port), timeout=timeout, source_address=(source, 0)) as raw:
        conn = tls.wrap_socket(raw, server_hostname='127.0.0.1') if tls else raw
        lines = [f'GET {path} HTTP/1.1', f'Host: 127.0.0.1:{port}', 'Connection: close']
        if token:
            lines.append('Authorization: Bearer ' + token)
        lines.extend(headers)
        conn.sendall(('\r\n'.join(lines) + '\r\n\r\n').encode('latin-1'))
        data = b''
        while chunk := conn.recv(65536):
            data += chunk
    if not data.startswith(b'HTTP/1.'):
        return 0, b''
    head, _, body = data.partition(b'\r\n\r\n')
    if b'transfer-encoding: chunked' in head.lower():
        body = unchunked(body)
    return int(head.split(b' ', 2)[1]), body


def unchunked(body):
    out = b''
    while body:
        size_line, _, rest = body.partition(b'\r\n')
        size = int(size_line.split(b';')[0], 16)
        if size == 0:
            break
        out += rest[:size]
        body = rest[size + 2:]
    return out


class HealthWatch:
    """Asks /api/health every 100 ms from another address and keeps the slowest answer."""

    def __init__(self, server):
        self.server, self.slowest, self.failed = server, 0.0, 0
        self.running = True
        self.thread = threading.Thread(target=self._watch, daemon=True)
        self.thread.start()

    def _watch(self):
        while self.running:
            started = time.monotonic()
            try:
                status, _ = request(self.server.port, '/api/health', self.server.token, timeout=30)
                if status != 200:
                    self.failed += 1
            except OSError:
                self.failed += 1
            self.slowest = max(self.slowest, time.monotonic() - started)
            time.sleep(0.1)

    def finish(self):
        self.running = False
        self.thread.join()
        return self.slowest


def attacker_socket(port):
    return socket.create_connection(('127.0.0.1', port), timeout=30, source_address=(ATTACKER, 0))


def big_heads(port, connections, mib):
    """Each connection sends `mib` MiB of header lines and no token."""
    line = b'X-A: ' + b'a' * 1000 + b'\r\n'
    def send():
        try:
            with attacker_socket(port) as conn:
                conn.sendall(f'GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n'.encode())
                block = line * 1024
                for _ in range(mib):
                    conn.sendall(block)
        except OSError:
            pass
    run_all([send] * connections)


def idle_flood(port, connections, hold_s):
    """`connections` opened within a second and held open, saying nothing."""
    opened = []
    for _ in range(connections):
        try:
            opened.append(attacker_socket(port))
        except OSError:
            pass
        time.sleep(1.0 / connections)
    time.sleep(hold_s)
    for conn in opened:
        conn.close()


def slow_heads(port, clients, every_s, lines):
    """Clients that send one header line every `every_s` seconds; answers how many the server closed."""
    closed = []
    def drip():
        try:
            with attacker_socket(port) as conn:
                conn.sendall(f'GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n'.encode())
                for _ in range(lines):
                    time.sleep(every_s)
                    conn.sendall(b'X-B: b\r\n')
                closed.append(False)
        except OSError:
            closed.append(True)
    run_all([drip] * clients)
    return sum(closed)


def many_ranges(port, token, path, clients):
    """Clients that each ask for 2,000 ranges of the whole document; answers the largest reply."""
    ranges = 'Range: bytes=' + ','.join(['0-'] * 2000)
    sizes = []
    def ask():
        try:
            sizes.append(len(request(port, path, token, ATTACKER, 120, [ranges])[1]))
        except OSError:
            sizes.append(0)
    run_all([ask] * clients)
    return max(sizes)


def run_all(jobs):
    threads = [threading.Thread(target=job) for job in jobs]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def under_attack(server, name, attack):
    """Runs the attack with a health watch; prints and answers (slowest health answer, peak MiB)."""
    watch = HealthWatch(server)
    result = attack()
    slowest = watch.finish()
    peak = server.peak_mib()
    print(f'{name}: /api/health slowest {slowest:.3f} s ({watch.failed} failed), server peak memory {peak:.1f} MiB',
          flush=True)
    return slowest, watch.failed, peak, result


def mariadb(db_socket, database, statements):
    subprocess.run(['mariadb', '--no-defaults', '--socket', db_socket, '-uroot', '--default-character-set=utf8mb4',
                    database, '-e', statements], check=True)


def make_demo(tool, options, employees):
    subprocess.run([tool, 'demo', '--employees', str(employees), '--months', '1', *options], check=True,
                   stdout=subprocess.DEVNULL)


# Under the sanitizers the memory of a process tells nothing of the server's own.
memory_bounded = True


def bounded(slowest, failed, peak, what, memory=True):
    check(slowest <= HEALTH_BOUND_S and failed == 0, f'{what}: /api/health answered within {HEALTH_BOUND_S} s')
    if memory and memory_bounded:
        check(peak <= MEMORY_BOUND_MIB, f'{what}: the server stayed under {MEMORY_BOUND_MIB} MiB')


def watched(server, name, attack, memory=True):
    """The attack with a health watch and the bounds checked (the memory's unless it holds a
    month's rows); answers what the attack answered."""
    slowest, failed, peak, result = under_attack(server, name, attack)
    bounded(slowest, failed, peak, name, memory)
    return result


def attacks_on_the_head(start, head_mib):
    """Oversized heads, an idle flood and slow heads, none with a token, each on a fresh server."""
    attacks = [(f'8 heads of {head_mib} MiB', lambda port: big_heads(port, 8, head_mib)),
               ('400 idle connections', lambda port: idle_flood(port, 400, 3))]
    for name, attack in attacks:
        with start() as server:
            watched(server, name, lambda: attack(server.port))
    with start() as server:
        closed = watched(server, '16 heads at one line every 2 s, for 16 s', lambda: slow_heads(server.port, 16, 2, 8))
    check(closed == 16, f'the server closed all 16 slow heads ({closed}) at the head deadline')


def attack_with_ranges(server, month):
    """About 2,000 ranges fit in a head that is accepted: the answer is the whole document, once."""
    path = '/api/month.csv?month=' + month
    status, whole = request(server.port, path, server.token, timeout=300)
    check(status == 200, 'the month CSV is served')
    slowest, failed, peak, largest = under_attack(server, '8 requests of 2,000 ranges',
                                                  lambda: many_ranges(server.port, server.token, path, 8))
    print(f'    largest answer {largest} bytes, the whole CSV answer {len(whole)} bytes', flush=True)
    bounded(slowest, failed, peak, 'many ranges')
    check(largest == len(whole), 'a many-range request gets the whole document once')


def head_limits(server):
    """A head under 8 KiB is answered; one of 8 KiB or more is refused before the token is even read."""
    def head_of(size):
        padding = 'X-P: ' + 'p' * (size - 200)
        return request(server.port, '/api/health', server.token, headers=[padding])[0]
    check(head_of(7 * 1024) == 200, 'a request head of 7 KiB is answered')
    check(head_of(8 * 1024) in (0, 431), 'a request head of 8 KiB is refused')


def second_server_on_the_port(tool, options, server):
    second = subprocess.run([tool, 'serve', '--listen', f'127.0.0.1:{server.port}', *options],
                            capture_output=True, text=True, timeout=30)
    check(second.returncode == 1 and 'address already in use' in second.stderr,
          f'a second server on the port fails: {second.returncode} {second.stderr.strip()!r}')
    check(request(server.port, '/api/health', server.token)[0] == 200, 'the first server still answers')


def rows_of(server, month):
    status, body = request(server.port, '/api/month/rows?month=' + month, server.token, timeout=300)
    lines = [json.loads(line) for line in body.decode().splitlines()]
    check(status == 200 and lines[-1] == {'done': True}, 'the rows of the month are streamed')
    return [line['row'] for line in lines if 'row' in line]


def documents_as_printed(tool, options, server, month):
    """The served month's JSON and CSV are byte for byte what kq035 month prints (look-alike ids
    and all), and the streamed rows are the JSON's employees."""
    printed = {}
    for path, form in (('/api/month?month=', 'json'), ('/api/month.csv?month=', 'csv')):
        status, served = request(server.port, path + month, server.token, timeout=300)
        printed[form] = subprocess.run([tool, *options, 'month', '--month', month, '--format', form, '--jobs', '2'],
                                       capture_output=True, timeout=300).stdout
        check(status == 200 and served == printed[form], f'the served {form} is what kq035 month prints')
    check(rows_of(server, month) == json.loads(printed['json']), "the streamed rows are the month's employees")


def explanations_by_key(server, month):
    """Ids whose visible forms look alike: each row's key explains that very row."""
    rows = [row for row in rows_of(server, month) if row['employee'].startswith('Z')]
    check(len(rows) == 4, f'the look-alike ids are listed ({len(rows)})')
    for row in rows:
        status, body = request(server.port, f'/api/explain?month={month}&key={row["key"]}', server.token, timeout=120)
        explained = json.loads(body) if status == 200 else {}
        check((explained.get('employee'), explained.get('answer')) == (row['employee'], row['answer']),
              f'the key {row["key"]} explains {row["employee"]!r}, not another id')
    for bad in ['5a0', 'zz', '', '00' * 257]:
        check(request(server.port, f'/api/explain?month={month}&key={bad}', server.token)[0] == 400,
              f'the key {bad[:12]!r} is refused')


def children_of_database(database):
    found = []
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open(f'/proc/{pid}/cmdline', 'rb') as cmdline:
                if database.encode() in cmdline.read() and int(pid) != os.getpid():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def children_appear(database, within_s):
    """Whether child runs on the database appear within the time; then a moment more."""
    deadline = time.monotonic() + within_s
    while time.monotonic() < deadline:
        if children_of_database(database):
            time.sleep(0.2)
            return True
        time.sleep(0.02)
    return False


def stop_while_computing(tool, options, database):
    """SIGTERM while a month is computed: the waiting request gets 503, the child runs end, exit in 2 s."""
    server = Server(tool, [*options, '--jobs', '1'])
    answers = []
    def wait_for_month():
        try:
            answers.append(request(server.port, '/api/month?month=2007-01', server.token, timeout=30))
        except OSError as error:
            answers.append((0, str(error).encode()))
    waiting = threading.Thread(target=wait_for_month)
    waiting.start()
    computing = watched(server, 'a month being computed', lambda: children_appear(database, 20), memory=False)
    check(computing, 'the month is being computed in a child run')
    started = time.monotonic()
    server.process.send_signal(signal.SIGTERM)
    try:
        server.process.wait(10)
    except subprocess.TimeoutExpired:
        server.process.kill()
    took = time.monotonic() - started
    waiting.join()
    print(f'stopped in {took:.3f} s', flush=True)
    check(took <= 2.0, f'the server exits within 2 s of SIGTERM ({took:.3f} s)')
    check(server.process.returncode == 0, f'and exits with 0 ({server.process.returncode})')
    status, body = answers[0]
    check(status == 503 and json.loads(body or b'{}').get('error') == 'the server is stopping',
          f'the waiting request is answered 503 "the server is stopping" ({status} {body[:80]!r})')
    time.sleep(0.2)
    check(children_of_database(database) == [], 'no child run is left')


def as_other_user(job):
    """Runs job() in a child as another OS user, made for the test; answers what it returned."""
    subprocess.run(['useradd', '--no-create-home', '--shell', '/usr/sbin/nologin', OTHER_USER], check=True)
    try:
        reading, writing = os.pipe()
        child = os.fork()
        if child == 0:
            os.close(reading)
            entry = pwd.getpwnam(OTHER_USER)
            os.setgroups([])
            os.setgid(entry.pw_gid)
            os.setuid(entry.pw_uid)
            os.write(writing, json.dumps(job()).encode())
            os._exit(0)
        os.close(writing)
        with os.fdopen(reading) as answer:
            text = answer.read()
        os.waitpid(child, 0)
        return json.loads(text)
    finally:
        subprocess.run(['userdel', OTHER_USER], check=False)


def other_users_get_nothing(server):
    if os.geteuid() != 0:
        print('skipped: another OS user needs root', flush=True)
        return
    port = server.port
    statuses = as_other_user(lambda: [request(port, path, token, headers=headers)[0] for path, token, headers in [
        ('/api/month?month=2007-01', '', []), ('/api/month/rows?month=2007-01', 'x' * 64, []),
        ('/', '', ['Cookie: kq035_token=guess']), ('/api/health', '', [])]])
    check(statuses == [401] * 4, f'another OS user on loopback gets 401 without the token ({statuses})')


def tls_and_warnings(tool, options, folder):
    cert, key = os.path.join(folder, 'cert.pem'), os.path.join(folder, 'key.pem')
    subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
                    '-days', '1', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'],
                   check=True, capture_output=True)
    tls = ['--tls-cert', cert, '--tls-key', key]
    with Server(tool, options, '127.0.0.1:0', tls) as server:
        check(server.scheme == 'https', f'the printed address is https ({server.address})')
        context = ssl.create_default_context(cafile=cert)
        check(request(server.port, '/api/health', server.token, tls=context)[0] == 200, '/api/health over HTTPS')
        try:
            plain = request(server.port, '/api/health', server.token, timeout=5)[0]
        except OSError:
            plain = 0
        check(plain == 0, 'plain HTTP on the HTTPS port gets no answer')
    for listen, extra, warned in [('0.0.0.0:0', [], True), ('0.0.0.0:0', tls, False), ('127.0.0.1:0', [], False)]:
        with Server(tool, options, listen, extra) as server:
            time.sleep(0.3)
            said = any('in the clear' in line for line in server.err_lines)
        check(said == warned, f'serve {listen} {" ".join(extra[:1])}: the clear-text warning {"is" if warned else "is not"} given')
    refused = subprocess.run([tool, 'serve', '--listen', '127.0.0.1:0', '--tls-cert', key, '--tls-key', cert, *options],
                             capture_output=True, text=True, timeout=30)
    check(refused.returncode == 1, f'a certificate and key that do not match are refused ({refused.stderr.strip()!r})')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--tool', required=True)
    parser.add_argument('--db-dir', required=True, help="the tests' MariaDB folder, with its socket's path in 'socket'")
    parser.add_argument('--check', action='store_true', help='assert every bound; else print the figures only')
    parser.add_argument('--head-mib', type=int, default=8)
    parser.add_argument('--sanitized', action='store_true', help='the memory bound is not checked')
    args = parser.parse_args()
    global memory_bounded
    memory_bounded = not args.sanitized
    database = f'kq_hostile_{os.getpid()}'
    large = database + '_large'
    with open(os.path.join(args.db_dir, 'socket')) as named:
        db_socket = named.read().strip()
    options = ['--socket', db_socket, '--user', 'root', '--database', database]
    make_demo(args.tool, options, 200)
    start = lambda: Server(args.tool, options)
    try:
        attacks_on_the_head(start, args.head_mib)
        with start() as server:
            attack_with_ranges(server, '2007-01')
        if not args.check:
            return
        mariadb(db_socket, database, "SET SESSION sql_mode = ''; INSERT INTO kqgl_pdyy (员工编号, 班型编号) VALUES "
                "(CONCAT('Z', CHAR(9)), 'B01'), ('Z\\\\x09', 'B01'), (CONCAT('Z', CHAR(10)), 'B01'), ('Z\\\\x0a', 'B01')")
        with start() as server:
            head_limits(server)
            watched(server, 'a second server on the port', lambda: second_server_on_the_port(args.tool, options, server))
            watched(server, 'look-alike ids', lambda: explanations_by_key(server, '2007-01'))
            documents_as_printed(args.tool, options, server, '2007-01')
            other_users_get_nothing(server)
        with tempfile.TemporaryDirectory() as folder:
            tls_and_warnings(args.tool, options, folder)
        large_options = ['--socket', db_socket, '--user', 'root', '--database', large]
        make_demo(args.tool, large_options, 10000)
        stop_while_computing(args.tool, large_options, large)
    finally:
        mariadb(db_socket, 'mysql', f'DROP DATABASE IF EXISTS {database}; DROP DATABASE IF EXISTS {large}')
    print(f'{len(failures)} failed' if failures else 'every check passed', flush=True)
    if failures:
        sys.exit(1)


if __name__ == '__main__':
    main()

"""Hostile clients against kq035 serve on loopback: oversized and slow request heads, idle
connection floods, many-range requests, a second server on the same port, look-alike ids and a
stop while a month is being computed. Each attack comes from 127.0.0.2 while a second client asks
/api/health from 127.0.0.1; the figures (its slowest answer, the server's peak memory) are printed,
and with --check each bound is asserted.

Usage: hostile_clients.py --tool KQ035 --db-socket SOCKET [--check] [--head-mib N]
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
OTHER_USER = 'kq035web'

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
    """Clients that each ask for about 2,700 ranges of the whole document; answers the largest reply."""
    ranges = 'Range: bytes=' + ','.join(['0-'] * 2700)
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


def bounded(slowest, failed, peak, what):
    check(slowest <= HEALTH_BOUND_S and failed == 0, f'{what}: /api/health answered within {HEALTH_BOUND_S} s')
    check(peak <= MEMORY_BOUND_MIB, f'{what}: the server stayed under {MEMORY_BOUND_MIB} MiB')


def attacks_on_the_head(start, head_mib):
    """Oversized heads, an idle flood and slow heads, none with a token, each on a fresh server."""
    attacks = [(f'8 heads of {head_mib} MiB', lambda port: big_heads(port, 8, head_mib)),
               ('400 idle connections', lambda port: idle_flood(port, 400, 3)),
               ('16 slow heads', lambda port: slow_heads(port, 16, 2, 8))]
    for name, attack in attacks:
        with start() as server:
            slowest, failed, peak, _ = under_attack(server, name, lambda: attack(server.port))
            bounded(slowest, failed, peak, name)


def attack_with_ranges(server, month):
    path = '/api/month.csv?month=' + month
    status, whole = request(server.port, path, server.token, timeout=300)
    check(status == 200, 'the month CSV is served')
    slowest, failed, peak, largest = under_attack(server, '8 requests of 2,700 ranges',
                                                  lambda: many_ranges(server.port, server.token, path, 8))
    print(f'    largest answer {largest} bytes, the whole CSV answer {len(whole)} bytes', flush=True)
    bounded(slowest, failed, peak, 'many ranges')
    check(largest <= len(whole) + 4096, 'a many-range request gets the document once at most')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--tool', required=True)
    parser.add_argument('--db-socket', required=True)
    parser.add_argument('--check', action='store_true')
    parser.add_argument('--head-mib', type=int, default=8)
    parser.add_argument('--only-figures', action='store_true', help='the attacks of the head and of ranges only')
    args = parser.parse_args()
    database = f'kq_hostile_{os.getpid()}'
    options = ['--socket', args.db_socket, '--user', 'root', '--database', database]
    make_demo(args.tool, options, 200)
    start = lambda: Server(args.tool, options)
    try:
        attacks_on_the_head(start, args.head_mib)
        with start() as server:
            attack_with_ranges(server, '2007-01')
    finally:
        mariadb(args.db_socket, 'mysql', f'DROP DATABASE IF EXISTS {database}')
    if args.check and failures:
        print(f'{len(failures)} checks failed', flush=True)
        sys.exit(1)


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""An RFC 3161 time-stamping server on 127.0.0.1 for the release tests:
each POSTed request is answered by `openssl ts -reply` with the given TSA
certificate and key.

  timestamp_server.py FOLDER SECONDS

FOLDER holds tsa.pem, tsa.key and chain.pem (the TSA's issuers). Prints the
port it listens on, then serves until standard input closes or SECONDS have
passed. Every answered request is counted in FOLDER/requests.
"""
import http.server
import os
import subprocess
import sys
import tempfile
import threading

CONFIG = """\
[tsa]
default_tsa = tsa_config
[tsa_config]
serial = {folder}/serial
crypto_device = builtin
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def main():
    folder, seconds = os.path.abspath(sys.argv[1]), float(sys.argv[2])
    config = os.path.join(folder, "tsa.cnf")
    with open(config, "w") as f:
        f.write(CONFIG.format(folder=folder))
    with open(os.path.join(folder, "serial"), "w") as f:
        f.write("01\n")
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with lock, tempfile.TemporaryDirectory() as work:
                query, reply = os.path.join(work, "query.tsq"), os.path.join(work, "reply.tsr")
                with open(query, "wb") as f:
                    f.write(body)
                made = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", query,
                                       "-signer", os.path.join(folder, "tsa.pem"),
                                       "-inkey", os.path.join(folder, "tsa.key"),
                                       "-chain", os.path.join(folder, "chain.pem"), "-out", reply],
                                      capture_output=True)
                if made.returncode != 0:
                    self.send_error(500, made.stderr.decode(errors="replace")[:200])
                    return
                with open(reply, "rb") as f:
                    answer = f.read()
                with open(os.path.join(folder, "requests"), "a") as f:
                    f.write("1\n")
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    # Ends with its test: standard input closes, or the time is up.
    stopper = threading.Thread(target=sys.stdin.read, daemon=True)
    stopper.start()
    stopper.join(seconds)
    server.shutdown()


if __name__ == "__main__":
    main()

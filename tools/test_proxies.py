"""The configurations of the real proxies that the tests run on 127.0.0.1,
written here for the C++ and the Python tests alike.

As a command:
  test_proxies.py squid PORT [--auth "basic digest ntlm"] [--user U]
      [--basic-password P] [--digest-password P] [--host NAME=ADDRESS]...
    makes Squid's working folder and prints its path;
  test_proxies.py tinyproxy FOLDER PORT [--user U --password P]
    writes FOLDER/tinyproxy.conf (logging to FOLDER/tinyproxy.log) and
    prints its path.
"""
import argparse
import os
import pwd
import subprocess
import tempfile


def squid_folder(port, auth="", user="", basic_password="", digest_password="", hosts=None):
    """A working folder for a Squid on port, with its configuration, logs,
    pid file and password files. Started as root, Squid works as the proxy
    user, who may not pass through the checkout's parent folders (a private
    home or temporary folder): the folder lies under /tmp and is the proxy
    user's. Credentials are asked for when auth names methods ("basic",
    "digest", "ntlm", divided by blanks, offered in that order); hosts maps
    names that Squid alone resolves to addresses. Tunnels go to any port."""
    folder = tempfile.mkdtemp(prefix="quillbox-squid-", dir="/tmp")
    os.chmod(folder, 0o755)
    lines = ["http_port 127.0.0.1:%d" % port,
             "pid_filename %s/squid.pid" % folder,
             "cache_log %s/cache.log" % folder,
             "access_log stdio:%s/access.log" % folder,
             "cache_store_log none", "cache deny all", "cache_mem 1 MB", "coredump_dir " + folder,
             "pinger_enable off", "shutdown_lifetime 0 seconds", "visible_hostname squid-test",
             "netdb_filename none", "via on"]
    hosts_path = os.path.join(folder, "hosts")
    with open(hosts_path, "w") as f:
        f.write("127.0.0.1 localhost\n")
        for name, address in (hosts or {}).items():
            f.write("%s %s\n" % (address, name))
    lines.append("hosts_file " + hosts_path)
    methods = auth.split()
    if "basic" in methods:
        hashed = subprocess.run(["openssl", "passwd", "-apr1", basic_password], capture_output=True,
                                text=True, check=True).stdout.strip()
        with open(os.path.join(folder, "basic.passwd"), "w") as f:
            f.write("%s:%s\n" % (user, hashed))
        lines += ["auth_param basic program /usr/lib/squid/basic_ncsa_auth %s/basic.passwd" % folder,
                  "auth_param basic realm quillbox test"]
    if "digest" in methods:
        with open(os.path.join(folder, "digest.passwd"), "w") as f:
            f.write("%s:%s\n" % (user, digest_password))
        lines += ["auth_param digest program /usr/lib/squid/digest_file_auth %s/digest.passwd" % folder,
                  "auth_param digest realm quillbox test"]
    if "ntlm" in methods:
        lines += ["auth_param ntlm program /usr/lib/squid/ntlm_fake_auth", "auth_param ntlm children 2"]
    if methods:
        lines += ["acl users proxy_auth REQUIRED", "http_access allow users", "http_access deny all"]
    else:
        lines.append("http_access allow all")
    with open(os.path.join(folder, "squid.conf"), "w") as f:
        f.write("\n".join(lines) + "\n")
    if os.geteuid() == 0:
        uid = pwd.getpwnam("proxy").pw_uid
        for name in [""] + os.listdir(folder):
            os.chown(os.path.join(folder, name), uid, -1)
    return folder


def tinyproxy_config(folder, port, user="", password=""):
    """folder/tinyproxy.conf for a tinyproxy on port that logs every request
    it forwards to folder/tinyproxy.log, asks for Basic credentials when a
    user is given, and opens tunnels to any port."""
    config = os.path.join(folder, "tinyproxy.conf")
    with open(config, "w") as f:
        f.write("Port %d\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\nLogLevel Connect\n"
                "LogFile \"%s\"\nAllow 127.0.0.1\nViaProxyName \"tinyproxy\"\nConnectPort 443\nConnectPort 0\n"
                % (port, os.path.join(folder, "tinyproxy.log")))
        if user:
            f.write("BasicAuth %s %s\n" % (user, password))
    return config


def main():
    parser = argparse.ArgumentParser()
    kinds = parser.add_subparsers(dest="kind", required=True)
    squid = kinds.add_parser("squid")
    squid.add_argument("port", type=int)
    squid.add_argument("--auth", default="")
    squid.add_argument("--user", default="")
    squid.add_argument("--basic-password", default="")
    squid.add_argument("--digest-password", default="")
    squid.add_argument("--host", action="append", default=[])
    tiny = kinds.add_parser("tinyproxy")
    tiny.add_argument("folder")
    tiny.add_argument("port", type=int)
    tiny.add_argument("--user", default="")
    tiny.add_argument("--password", default="")
    args = parser.parse_args()
    if args.kind == "squid":
        hosts = dict(entry.split("=", 1) for entry in args.host)
        print(squid_folder(args.port, args.auth, args.user, args.basic_password, args.digest_password, hosts))
    else:
        print(tinyproxy_config(args.folder, args.port, args.user, args.password))


if __name__ == "__main__":
    main()

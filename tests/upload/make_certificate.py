#!/usr/bin/env python3
"""Writes a self-signed certificate and its key into one PEM file for the upload tests' servers.

--name is the one name it is for (its common name and alternative name, an IP address or a DNS
name); with --expired its validity ended a day ago.
"""
import argparse
import ipaddress
import sys

from OpenSSL import crypto


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--name", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--expired", action="store_true")
    arguments = parser.parse_args()

    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    certificate = crypto.X509()
    certificate.set_version(2)
    certificate.set_serial_number(1)
    certificate.get_subject().CN = arguments.name
    certificate.set_issuer(certificate.get_subject())
    if arguments.expired:
        certificate.gmtime_adj_notBefore(-10 * 86400)
        certificate.gmtime_adj_notAfter(-86400)
    else:
        certificate.gmtime_adj_notBefore(-3600)
        certificate.gmtime_adj_notAfter(2 * 86400)
    try:
        ipaddress.ip_address(arguments.name)
        alternative = "IP:" + arguments.name
    except ValueError:
        alternative = "DNS:" + arguments.name
    certificate.add_extensions(
        [crypto.X509Extension(b"subjectAltName", False, alternative.encode())])
    certificate.set_pubkey(key)
    certificate.sign(key, "sha256")
    with open(arguments.out, "wb") as out:
        out.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
        out.write(crypto.dump_certificate(crypto.FILETYPE_PEM, certificate))


if __name__ == "__main__":
    sys.exit(main())

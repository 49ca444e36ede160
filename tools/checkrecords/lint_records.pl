#!/usr/bin/perl
# MARC::Lint's check_record over every record of a MARC 21 file read with
# MARC::Batch, printed as brelmio-checkrecords prints its findings: "record N"
# and then one warning a line.  With -q nothing is printed (for timing).
#
#   perl tools/checkrecords/lint_records.pl [-q] FILE
use strict;
use warnings;
use MARC::Batch;
use MARC::Lint;

my $quiet = 0;
if (@ARGV && $ARGV[0] eq '-q') { $quiet = 1; shift @ARGV; }
my $file = shift @ARGV or die "usage: lint_records.pl [-q] FILE\n";
binmode(STDOUT, ':utf8');

my $batch = MARC::Batch->new('USMARC', $file);
# A damaged record is reported by the reader as a warning; keep going.
$batch->strict_off();
$batch->warnings_off();
my $lint = MARC::Lint->new();
my $n = 0;
while (my $record = $batch->next()) {
    ++$n;
    $lint->check_record($record);
    next if $quiet;
    print "record $n\n";
    print "$_\n" for $lint->warnings();
}
print STDERR "$n records\n" if $quiet;

7[playlist]
NumberOfEntries=3
File1=http://radio.test:8000/stream
Title1=Radio One
Length1=-1
file2=http://radio.test:8000/a/very/long/stream/path/for/the/second/station.aac
title2= Two
Title4=orphan
Version=2

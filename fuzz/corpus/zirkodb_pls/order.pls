@[Playlist]
File10=mms://a.test/x
File2=http://b.test/y
Title2=Москва

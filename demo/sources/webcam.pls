[playlist]
NumberOfEntries=19
File1=http://{HOST}/streams/webcam-1.mjpg?cam=harbour-cam
Title1=Harbour Cam (Piran)
Length1=-1
File2=http://{HOST}/streams/webcam-2.mjpg?cam=alpine-summit
Title2=Alpine Summit (Zermatt)
Length2=-1
File3=http://{HOST}/streams/webcam-3.mjpg?cam=old-town-square
Title3=Old Town Square (Praha)
Length3=-1
File4=http://{HOST}/streams/webcam-4.mjpg?cam=beach-front
Title4=Beach Front (Nice)
Length4=-1
File6=http://{HOST}/streams/webcam-1.mjpg?cam=airport-apron
Title6=Airport Apron (Schiphol)
Length6=-1
File7=http://{HOST}/streams/webcam-2.mjpg?cam=ski-slope-live
Title7=Ski Slope Live (Kranjska Gora)
Length7=-1
File8=http://{HOST}/streams/webcam-3.mjpg?cam=canal-view
Title8=Canal View (Venezia)
Length8=-1
File9=http://{HOST}/streams/webcam-4.mjpg?cam=volcano-watch
Title9=Volcano Watch (Catania)
Length9=-1
File10=http://{HOST}/streams/webcam-5.mjpg?cam=bridge-traffic
Title10=Bridge Traffic (San Francisco)
Length10=-1
File11=http://{HOST}/streams/webcam-1.mjpg?cam=lighthouse-cam
Title11=Lighthouse Cam (Galway)
Length11=-1
File12=http://{HOST}/streams/webcam-2.mjpg?cam=zoo-penguins
Title12=Zoo Penguins (Edinburgh)
Length12=-1
File13=http://{HOST}/streams/webcam-3.mjpg?cam=northern-lights
Title13=Northern Lights (Abisko)
Length13=-1
File14=http://{HOST}/streams/webcam-4.mjpg?cam=marina-cam
Title14=Marina Cam (Monaco)
Length14=-1
File15=http://{HOST}/streams/webcam-5.mjpg?cam=cathedral-plaza
Title15=Cathedral Plaza (Köln)
Length15=-1
File16=http://{HOST}/streams/webcam-1.mjpg?cam=lake-shore
Title16=Lake Shore (Bled)
Length16=-1
File17=http://{HOST}/streams/webcam-2.mjpg?cam=desert-road
Title17=Desert Road (Tucson)
Length17=-1
File18=http://{HOST}/streams/webcam-3.mjpg?cam=rooftop-skyline
Title18=Rooftop Skyline (New York)
Length18=-1
File19=http://{HOST}/streams/webcam-4.mjpg?cam=vineyard-hills
Title19=Vineyard Hills (Bordeaux)
Length19=-1
File20=http://{HOST}/streams/webcam-5.mjpg?cam=train-station
Title20=Train Station (Zürich)
Length20=-1
Version=2
